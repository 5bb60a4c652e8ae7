#ifndef BRIMVALE_TESTS_SUPPORT_SAMBA_SERVER_H_
#define BRIMVALE_TESTS_SUPPORT_SAMBA_SERVER_H_

// A real Samba server for the tests, private to one test process: smbd in the foreground bound to
// 127.0.0.1 only, on a free unprivileged port, with its lock, state, cache, pid, passdb and log
// folders in a temporary directory. It serves the guest shares KELDLNK and CATCON, the guest share
// READONLY, which grants only reading, and the share SECURE, which only the user smbtest may use.
//
// The share folders lie where the host builder puts a server's shares: share_root()/server()/NAME
// with server() = "127.0.0.1:PORT", the name a share path uses to reach it
// ("\\127.0.0.1:PORT\...").
//
// Started on the first Get() of a process and stopped by pid (smbd, and samba-dcerpcd if its pid
// file appears) when the process ends: at exit, by the holder's destructor, and, should the
// process die without exiting, by the kernel, which sends smbd SIGTERM when its parent dies.
// Needs root (smbd serves files as other users); SECURE also needs useradd and smbpasswd.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace brimvale::testing {

class SambaServer {
 public:
  static constexpr const char* kUser = "smbtest";
  static constexpr const char* kPassword = "Secret123";

  // The process's server, started on first use; nullptr when it cannot run (Reason() says why).
  static SambaServer* Get() {
    Holder& holder = TheHolder();
    if (!holder.tried) {
      holder.tried = true;
      auto server = std::unique_ptr<SambaServer>(new SambaServer());
      if (server->Start(holder.reason)) {
        holder.server = std::move(server);
        std::atexit([] {
          if (TheHolder().server) TheHolder().server->Stop();
        });
      }
    }
    return holder.server.get();
  }

  static const std::string& Reason() { return TheHolder().reason; }

  ~SambaServer() { Stop(); }
  SambaServer(const SambaServer&) = delete;
  SambaServer& operator=(const SambaServer&) = delete;

  int port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  // The host builder's root for this server: share folders are share_root()/server()/NAME.
  std::filesystem::path share_root() const { return base_ / "shares"; }
  std::filesystem::path ShareDir(const std::string& share) const {
    return share_root() / server() / share;
  }
  // Empties every share folder (tests of one process share the server).
  void Clear() const {
    for (const char* share : {"KELDLNK", "CATCON", "SECURE", "READONLY"}) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(ShareDir(share), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }
  // Makes KELDLNK and CATCON refuse guests (only kUser may use them) or admit them again, for
  // connections made from then on.
  void AdmitGuests(bool admit) {
    admit_guests_ = admit;
    WriteConfig();
    SignalAll(SIGHUP);
  }
  // Whether SECURE accepts kUser with kPassword.
  bool has_user() const { return has_user_; }
  pid_t pid() const { return pid_; }

  // Sends a signal to smbd and to every process it forked (one serves each client connection):
  // SIGKILL takes the server away in the middle of a conversation, SIGSTOP leaves its
  // connections open with nobody answering, SIGCONT lets it go on.
  void SignalAll(int signal) const {
    if (pid_ <= 0) return;
    std::vector<pid_t> pids = {pid_};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // pid (comm) state ppid ...: comm may hold spaces, so read after the last ')'.
      const std::string::size_type close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (ppid == pid_) pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    for (pid_t pid : pids) ::kill(pid, signal);
  }

  // Stops the server and starts it again (on a new port, with empty shares). False when it does
  // not come back; Reason() then says why.
  static bool Restart() {
    Holder& holder = TheHolder();
    if (!holder.server) return false;
    holder.server->Stop();
    if (!holder.server->Start(holder.reason)) {
      holder.server.reset();
      return false;
    }
    return true;
  }

  // Stops smbd (and samba-dcerpcd) by pid and removes the temporary directory. Idempotent.
  void Stop() {
    if (pid_ > 0) {
      StopPid(pid_, true);
      pid_ = 0;
    }
    std::ifstream dcerpcd(base_ / "pid" / "samba-dcerpcd.pid");
    pid_t helper = 0;
    if (dcerpcd >> helper && helper > 0) StopPid(helper, false);
    if (!base_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(base_, ignored);
      base_.clear();
    }
  }

 private:
  struct Holder {
    bool tried = false;
    std::string reason;
    std::unique_ptr<SambaServer> server;
  };
  static Holder& TheHolder() {
    static Holder holder;
    return holder;
  }

  SambaServer() = default;

  static std::string Find(const std::string& program) {
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin"}) {
      std::string path = std::string(dir) + "/" + program;
      if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::string();
  }

  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
  }

  static bool Answers(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  // Only a process that is still ours (smbd, or the RPC helper named in our pid file).
  static void StopPid(pid_t pid, bool child) {
    if (!child) {
      std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
      std::string command;
      std::getline(cmdline, command, '\0');
      if (command.find("samba-dcerpcd") == std::string::npos) return;
    }
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (child ? ::waitpid(pid, nullptr, WNOHANG) == pid : ::kill(pid, 0) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    if (child) ::waitpid(pid, nullptr, 0);
  }

  void WriteConfig() {
    const std::string d = base_.string();
    std::ofstream conf(base_ / "smb.conf");
    conf << "[global]\n"
            "  server role = standalone server\n"
            "  workgroup = TESTGRP\n"
            "  interfaces = 127.0.0.1\n"
            "  bind interfaces only = yes\n"
            "  smb ports = "
         << port_ << "\n"
         << "  disable netbios = yes\n"
            "  private dir = "
         << d << "/private\n"
         << "  lock directory = " << d << "/lock\n"
         << "  state directory = " << d << "/state\n"
         << "  cache directory = " << d << "/cache\n"
         << "  pid directory = " << d << "/pid\n"
         << "  ncalrpc dir = " << d << "/ncalrpc\n"
         << "  log file = " << d << "/log/log.%m\n"
         << "  passdb backend = tdbsam:" << d << "/private/passdb.tdb\n"
         << "  map to guest = Bad User\n"
            "  load printers = no\n"
            "  printcap name = /dev/null\n"
            "  disable spoolss = yes\n"
            "  usershare path =\n"
            "  rpc start on demand helpers = no\n";
    for (const char* share : {"KELDLNK", "CATCON"}) {
      conf << "[" << share << "]\n  path = " << ShareDir(share).string()
           << "\n  read only = no\n  force user = root\n"
           << (admit_guests_ ? "  guest ok = yes\n"
                             : std::string("  guest ok = no\n  valid users = ") + kUser + "\n");
    }
    conf << "[READONLY]\n  path = " << ShareDir("READONLY").string()
         << "\n  read only = yes\n  guest ok = yes\n  force user = root\n";
    conf << "[SECURE]\n  path = " << ShareDir("SECURE").string()
         << "\n  read only = no\n  guest ok = no\n  valid users = " << kUser
         << "\n  force user = root\n";
  }

  bool AddUser() {
    std::string id = "id " + std::string(kUser) + " >/dev/null 2>&1";
    if (std::system(id.c_str()) != 0) {
      std::string useradd = Find("useradd");
      if (useradd.empty()) return false;
      std::string add = useradd + " -M -N -s /usr/sbin/nologin " + kUser + " >/dev/null 2>&1";
      if (std::system(add.c_str()) != 0) return false;
    }
    std::string smbpasswd = Find("smbpasswd");
    if (smbpasswd.empty()) return false;
    std::string command = smbpasswd + " -c '" + (base_ / "smb.conf").string() + "' -s -a " + kUser +
                          " >/dev/null 2>&1";
    FILE* pipe = ::popen(command.c_str(), "w");
    if (pipe == nullptr) return false;
    std::fprintf(pipe, "%s\n%s\n", kPassword, kPassword);
    return ::pclose(pipe) == 0;
  }

  std::string LogTail() const {
    std::ifstream log(base_ / "log" / "smbd.out");
    std::stringstream text;
    text << log.rdbuf();
    std::string all = text.str();
    return all.size() > 600 ? all.substr(all.size() - 600) : all;
  }

  bool Start(std::string& reason) {
    const std::string smbd = Find("smbd");
    if (smbd.empty()) {
      reason = "smbd is not installed (the samba package; scripts/install-deps.sh installs it)";
      return false;
    }
    if (::geteuid() != 0) {
      reason = "smbd needs root to serve the test shares; run the SMB tests as root";
      return false;
    }
    char pattern[] = "/tmp/brimvale-smb-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      reason = "no temporary directory for smbd";
      return false;
    }
    base_ = pattern;
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = FreePort();
      namespace fs = std::filesystem;
      for (const char* dir : {"private", "lock", "state", "cache", "pid", "log", "ncalrpc"}) {
        fs::create_directories(base_ / dir);
      }
      for (const char* share : {"KELDLNK", "CATCON", "SECURE", "READONLY"}) {
        fs::create_directories(ShareDir(share));
        fs::permissions(ShareDir(share), fs::perms::all);
      }
      WriteConfig();
      if (attempt == 0) has_user_ = AddUser();
      if (Launch(smbd)) return true;
    }
    reason = "smbd did not start; its last output:\n" + LogTail();
    Stop();
    return false;
  }

  bool Launch(const std::string& smbd) {
    const std::string conf = (base_ / "smb.conf").string();
    const std::string out = (base_ / "log" / "smbd.out").string();
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      // smbd must not outlive a test process that dies without exiting.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      int in = ::open("/dev/null", O_RDONLY);
      int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      ::dup2(in, 0);
      ::dup2(log, 1);
      ::dup2(log, 2);
      ::execl(smbd.c_str(), "smbd", "-F", "-s", conf.c_str(), "-d", "1", "--debug-stdout",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 400; ++i) {  // up to 20 s on a loaded machine
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      if (Answers(port_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    StopPid(pid_, true);
    pid_ = 0;
    return false;
  }

  std::filesystem::path base_;
  int port_ = 0;
  pid_t pid_ = 0;
  bool has_user_ = false;
  bool admit_guests_ = true;
};

// Skips the current test when the server cannot run, saying why.
#define BRIMVALE_REQUIRE_SAMBA(var)                                                \
  ::brimvale::testing::SambaServer* var = ::brimvale::testing::SambaServer::Get(); \
  if (var == nullptr)                                                              \
  GTEST_SKIP() << "no Samba server: " << ::brimvale::testing::SambaServer::Reason()

// In a fixture's SetUp: skips the test when the build has no SMB client or the server cannot
// run, else points member at the server with its shares emptied.
#define BRIMVALE_USE_SAMBA(member)                                                     \
  if (!BRIMVALE_HAVE_SMB)                                                              \
    GTEST_SKIP() << "this build has no SMB client (libsmbclient was not found)";       \
  member = ::brimvale::testing::SambaServer::Get();                                    \
  if (member == nullptr)                                                               \
    GTEST_SKIP() << "no Samba server: " << ::brimvale::testing::SambaServer::Reason(); \
  member->Clear()

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_SAMBA_SERVER_H_
