// The network steps: the server's name, its SMB port and the logon. With a share root the shares
// are local folders, so the name step looks for the server's folder and the others are skipped.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnosis_steps.h"
#include "app/diagnosis_windows_errors.h"
#include "state/c_system.h"

#if !defined(_WIN32)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/smb/smb_settings.h"
#endif
#if BRIMVALE_HAVE_SMB
#include "platform/smb/smb_share_backend.h"
#endif

namespace brimvale {

namespace {

using Clock = std::chrono::steady_clock;

[[maybe_unused]] std::string Seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }

#if !defined(_WIN32)

// The host and port of the configured server; port 0 when neither Server nor the environment
// names one.
SmbEndpoint Endpoint(const DiagnosisContext& context) {
  const SmbSettings settings = SmbSettingsFromEnvironment();
  SmbEndpoint endpoint = ParseSmbServer(context.server, settings.port).value_or(SmbEndpoint{});
  if (endpoint.host.size() >= 2 && endpoint.host.front() == '[') {
    endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
  }
  return endpoint;
}

struct Lookup {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  int error = 0;
  std::vector<std::string> addresses;
};

// Resolves host, waiting no longer than timeout_ms: the system's resolver has no time limit of
// its own, so it runs on a thread of its own that is left to finish by itself.
std::shared_ptr<Lookup> Resolve(const std::string& host, int timeout_ms) {
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host] {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    std::vector<std::string> addresses;
    for (addrinfo* at = list; error == 0 && at != nullptr; at = at->ai_next) {
      char text[INET6_ADDRSTRLEN] = {};
      const void* bytes =
          at->ai_family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(at->ai_addr)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(at->ai_addr)->sin6_addr);
      if (::inet_ntop(at->ai_family, bytes, text, sizeof text) == nullptr) continue;
      bool seen = false;
      for (const auto& known : addresses) seen = seen || known == text;
      if (!seen) addresses.emplace_back(text);
    }
    if (list != nullptr) ::freeaddrinfo(list);
    std::lock_guard<std::mutex> lock(lookup->mutex);
    lookup->error = error;
    lookup->addresses = std::move(addresses);
    lookup->done = true;
    lookup->done_signal.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  lookup->done_signal.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                               [&] { return lookup->done; });
  return lookup;
}

// Connects to address:port, waiting until deadline: 0 when it connected, else the errno.
int Connect(const std::string& address, uint16_t port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) {
    return EINVAL;
  }
  const int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int error = errno;
    ::freeaddrinfo(list);
    return error;
  }
  int error = ::connect(fd, list->ai_addr, list->ai_addrlen) == 0 ? 0 : errno;
  ::freeaddrinfo(list);
  if (error == EINPROGRESS) {
    pollfd wait{fd, POLLOUT, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int ready = ::poll(&wait, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    error = ETIMEDOUT;
    if (ready > 0) {
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
  }
  ::close(fd);
  return error;
}

#endif

#if defined(_WIN32)

// A network step on Windows, which resolves, connects and logs on by itself: what the error of
// opening the system share says about it, through the one table of Windows's errors.
DiagnosisStep WindowsStep(DiagnosisContext& context, std::string_view step) {
  if (!context.share_error_known) {
    context.share_error = WindowsShareError(SystemShareOf(context), &context.share_error_text);
    context.share_error_known = true;
  }
  return WindowsNetworkStep(step, context.share_error, context.share_error_text,
                            SystemShareOf(context), context.catalog_path);
}

#endif

}  // namespace

DiagnosisStep CheckName(DiagnosisContext& context) {
  if (!context.server_known) return StepSkipped("Server is not configured");
  if (!context.share_root.empty()) {
    const std::filesystem::path folder = std::filesystem::path(context.share_root) / context.server;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) {
      return StepOk("the share root maps \\\\" + context.server + "\\ to " + folder.string() +
                    ", which exists");
    }
    return StepFailed("the share root maps \\\\" + context.server + "\\ to " + folder.string() +
                          ", which does not exist",
                      "the server's shares are not mounted or copied below the share root, or "
                      "Server names another server",
                      "Mount the server's shares below " + folder.string() +
                          " (one folder per share), or correct the share root or Server in " +
                          context.catalog_path + ".");
  }
#if defined(_WIN32)
  DiagnosisStep step = WindowsStep(context, "name");
  context.name_ok = step.status == StepStatus::kOk;
  return step;
#else
  const SmbEndpoint endpoint = Endpoint(context);
  const std::shared_ptr<Lookup> lookup = Resolve(endpoint.host, context.timeout_ms);
  std::lock_guard<std::mutex> lock(lookup->mutex);
  if (!lookup->done) {
    return StepFailed(
        "no answer for the name " + endpoint.host + " within " + Seconds(context.timeout_ms),
        "the name server does not answer",
        "Check this computer's network and DNS settings, or put the server's "
        "address in Server in " +
            context.catalog_path + ".");
  }
  if (lookup->error != 0 || lookup->addresses.empty()) {
    return StepFailed(
        "the name " + endpoint.host + " does not resolve (" + ::gai_strerror(lookup->error) + ")",
        "the name is misspelt, or neither DNS nor the hosts file knows the server",
        "Check the spelling of Server in " + context.catalog_path +
            ", or use the server's address there; or have the name added to DNS or to this "
            "computer's hosts file.");
  }
  context.addresses = lookup->addresses;
  std::string list;
  for (const std::string& address : context.addresses) {
    context.Private(address, "address");
    list += (list.empty() ? "" : ", ") + address;
  }
  context.name_ok = true;
  return StepOk("the name " + endpoint.host + " resolves to " + list);
#endif
}

DiagnosisStep CheckPort(DiagnosisContext& context) {
  if (!context.server_known) return StepSkipped("Server is not configured");
  if (!context.share_root.empty()) return StepSkipped(kShareRootSkip);
#if defined(_WIN32)
  DiagnosisStep step = WindowsStep(context, "port");
  context.port_ok = step.status == StepStatus::kOk;
  return step;
#else
  if (!context.name_ok) return StepSkipped("the server's name did not resolve");
  const SmbEndpoint endpoint = Endpoint(context);
  const std::vector<uint16_t> ports =
      endpoint.port != 0 ? std::vector<uint16_t>{endpoint.port} : std::vector<uint16_t>{445, 139};
  const auto deadline = Clock::now() + std::chrono::milliseconds(context.timeout_ms);
  std::string tried;
  bool timed_out = false;
  for (const std::string& address : context.addresses) {
    for (const uint16_t port : ports) {
      const auto started = Clock::now();
      const int error = Clock::now() < deadline ? Connect(address, port, deadline) : ETIMEDOUT;
      if (error == 0) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        context.port_ok = true;
        char round_trip[32];
        std::snprintf(round_trip, sizeof round_trip, "%.1f", ms);
        return StepOk("TCP port " + std::to_string(port) + " of " + address +
                      " answers; connecting took " + round_trip + " ms");
      }
      timed_out = timed_out || error == ETIMEDOUT;
      tried += (tried.empty() ? "" : "; ") + address + " port " + std::to_string(port) + ": " +
               (error == ETIMEDOUT ? "no answer within " + Seconds(context.timeout_ms)
                                   : std::string(std::strerror(error)));
    }
  }
  std::string port_list;
  for (const uint16_t port : ports) {
    port_list += (port_list.empty() ? "" : " or ") + std::to_string(port);
  }
  if (timed_out) {
    return StepFailed("no connection: " + tried,
                      "the server is off or unreachable, or a firewall drops TCP port " + port_list,
                      "Check that the server is running and reachable from here, and that no "
                      "firewall between them blocks TCP port " +
                          port_list + ".");
  }
  return StepFailed("no connection: " + tried,
                    "nothing listens on TCP port " + port_list +
                        " of the server: its file sharing is not running, or runs on another "
                        "port",
                    "Start the file sharing service on the server, or give its port in Server "
                    "(host:port) in " +
                        context.catalog_path + " or in BRIMVALE_SMB_PORT.");
#endif
}

DiagnosisStep CheckLogon(DiagnosisContext& context) {
  if (!context.server_known) return StepSkipped("Server is not configured");
  if (!context.share_root.empty()) return StepSkipped(kShareRootSkip);
#if defined(_WIN32)
  DiagnosisStep step = WindowsStep(context, "logon");
  context.logon_ok = step.status == StepStatus::kOk;
  return step;
#elif !BRIMVALE_HAVE_SMB
  return StepSkipped(
      "this build has no SMB client of its own; the data_share step shows "
      "whether the logon works");
#else
  if (!context.port_ok) return StepSkipped("the server's SMB port could not be reached");
  const SmbSettings settings = SmbSettingsFromEnvironment();
  std::string who = "as a guest";
  if (settings.credentials) {
    context.Private(settings.credentials->user, "user");
    context.Private(settings.credentials->domain, "domain");
    who = "as user " +
          (settings.credentials->domain.empty() ? std::string()
                                                : settings.credentials->domain + "\\") +
          settings.credentials->user;
  }
  if (settings.kerberos) who += " (a Kerberos ticket is tried first)";
  if (!settings.credentials_error.empty()) {
    return StepFailed("the credentials could not be used: " + settings.credentials_error,
                      "the credentials file named by BRIMVALE_SMB_CREDENTIALS was refused",
                      "Make the credentials file readable by you alone (chmod 600) and give it "
                      "a username= line.");
  }
  if (!context.smb) context.smb = std::make_shared<SmbShareBackend>();
  const std::string share = SystemShareOf(context);
  const int error = context.smb->StatErrno(share);
  if (error == 0) {
    context.logon_ok = true;
    return StepOk("logged on " + who);
  }
  if (error == ENOENT || error == ENODEV) {
    context.logon_ok = true;
    return StepOk("logged on " + who + "; the server did not find share KELDLNK (see data_share)");
  }
  if (error == EACCES || error == EPERM) {
    if (settings.credentials) {
      // The client does not fall back to a guest session for a refused user, so a wrong
      // password ends here instead of passing as a guest logon.
      return StepFailed("the server refused the logon " + who + " to " + share,
                        "most likely a wrong password for user " + settings.credentials->user +
                            " (or a user name the server does not know), or this user may not "
                            "use share KELDLNK",
                        "Check the user and password (BRIMVALE_SMB_USER and "
                        "BRIMVALE_SMB_PASSWORD, or the file BRIMVALE_SMB_CREDENTIALS names); ask "
                        "the host's administrator whether that user may use KELDLNK.");
    }
    return StepFailed("the server refused the logon " + who + " to " + share,
                      "the server does not accept guests (or not on share KELDLNK)",
                      "Give a user and password: BRIMVALE_SMB_CREDENTIALS naming a file with "
                      "username= and password= lines (chmod 600), or BRIMVALE_SMB_USER and "
                      "BRIMVALE_SMB_PASSWORD.");
  }
  return StepFailed("the logon " + who + " to " + share + " failed: " + std::strerror(error),
                    error == ETIMEDOUT
                        ? "the server did not answer within " + Seconds(context.timeout_ms)
                        : "the server ended the session",
                    "Check that the server's file sharing accepts SMB 2 or later from this "
                    "computer; try again, and look at the server's log.");
#endif
}

}  // namespace brimvale
