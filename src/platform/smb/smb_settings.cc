#include "platform/smb/smb_settings.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/posix/posix_file.h"

namespace brimvale {

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A decimal number within [low, high]; nothing for anything else.
std::optional<long> Number(const std::string& text, long low, long high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Overwrites a string's bytes before it is released (it held a password).
void Wipe(std::string& text) {
  if (!text.empty()) ::explicit_bzero(text.data(), text.size());
  text.clear();
}

bool TicketPresent() {
  std::optional<std::string> cache = Variable("KRB5CCNAME");
  if (cache && !cache->empty()) {
    // Only file caches can be checked here; other cache types are taken as present and the
    // library falls back to the password when they hold no ticket.
    if (cache->rfind("FILE:", 0) == 0) return ::access(cache->substr(5).c_str(), R_OK) == 0;
    if ((*cache)[0] == '/') return ::access(cache->c_str(), R_OK) == 0;
    return true;
  }
  std::string fallback = "/tmp/krb5cc_" + std::to_string(::getuid());
  return ::access(fallback.c_str(), R_OK) == 0;
}

// A process that holds a password writes no core dump, and other processes of the user cannot
// attach to it.
void KeepOutOfCoreDumps() {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

}  // namespace

void WipedString::Wipe() {
  if (capacity() > 0) ::explicit_bzero(data(), capacity());
  clear();
}

std::optional<SmbCredentials> ParseSmbCredentials(const std::string& text) {
  SmbCredentials credentials;
  bool have_user = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos) continue;
    std::string key = Lower(Trim(trimmed.substr(0, equals)));
    std::string value = Trim(trimmed.substr(equals + 1));
    if (key == "username") {
      size_t separator = value.find_first_of("\\/");
      if (separator != std::string::npos) {
        credentials.domain = value.substr(0, separator);
        value.erase(0, separator + 1);
      }
      credentials.user = value;
      have_user = !value.empty();
    } else if (key == "password") {
      Wipe(credentials.password);
      credentials.password = value;
    } else if (key == "domain") {
      credentials.domain = value;
    }
    Wipe(line);
    Wipe(trimmed);
    Wipe(value);
  }
  if (!have_user) {
    Wipe(credentials.password);
    return std::nullopt;
  }
  return credentials;
}

std::optional<SmbCredentials> ReadSmbCredentialsFile(const std::string& path, std::string& error) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    error = "credentials file " + path + " cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "credentials file " + path + " is not a regular file";
    return std::nullopt;
  }
  if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    error = "credentials file " + path + " may be read by other users (chmod 600 it)";
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > 65536) break;  // no credentials file is this long
  }
  ::explicit_bzero(buffer, sizeof buffer);
  std::optional<SmbCredentials> credentials = ParseSmbCredentials(text);
  Wipe(text);
  if (!credentials) error = "credentials file " + path + " names no username";
  return credentials;
}

SmbSettings SmbSettingsFromEnvironment() {
  SmbSettings settings;
  if (auto port = Variable(kSmbPortVariable)) {
    if (auto value = Number(Trim(*port), 1, 65535)) settings.port = static_cast<uint16_t>(*value);
  }
  if (auto timeout = Variable(kSmbTimeoutVariable)) {
    if (auto value = Number(Trim(*timeout), 1, 3600)) {
      settings.timeout_ms = static_cast<int>(*value) * 1000;
    }
  }

  std::optional<SmbCredentials> credentials;
  if (auto file = Variable(kSmbCredentialsVariable); file && !file->empty()) {
    credentials = ReadSmbCredentialsFile(*file, settings.credentials_error);
  }
  auto user = Variable(kSmbUserVariable);
  if (user && !user->empty()) {
    if (!credentials) credentials.emplace();
    // "user%password", as command-line SMB clients take it.
    const size_t percent = user->find('%');
    credentials->user = user->substr(0, percent);
    if (percent != std::string::npos) credentials->password = user->substr(percent + 1);
    Wipe(*user);
  }
  if (credentials) {
    if (auto password = Variable(kSmbPasswordVariable)) {
      Wipe(credentials->password);
      credentials->password = *password;
      Wipe(*password);
    }
    if (auto domain = Variable(kSmbDomainVariable)) credentials->domain = *domain;
    if (!credentials->password.empty()) KeepOutOfCoreDumps();
  }
  settings.credentials = std::move(credentials);
  settings.kerberos = TicketPresent();
  return settings;
}

std::shared_ptr<const SmbSettings> SmbSettingsSource::Now() {
  std::string key;
  for (const char* name : {kSmbPortVariable, kSmbTimeoutVariable, kSmbCredentialsVariable,
                           kSmbDomainVariable, "KRB5CCNAME"}) {
    key += Variable(name).value_or("\x01");
    key += '\0';
  }
  // The user variable may carry a password after '%': only the part before it goes in the key.
  const std::string user = Variable(kSmbUserVariable).value_or("\x01");
  key += user.substr(0, user.find('%'));
  if (auto file = Variable(kSmbCredentialsVariable); file && !file->empty()) {
    struct stat st {};
    if (::stat(file->c_str(), &st) == 0) {
      key += '\0' + std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
             std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
             std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_mode);
    }
  }
  key += TicketPresent() ? "\0k" : "\0-";
  // The password variables are compared where they are, not copied into the key.
  const char* password = std::getenv(kSmbPasswordVariable);
  const char* user_value = std::getenv(kSmbUserVariable);
  const char* percent = user_value != nullptr ? std::strchr(user_value, '%') : nullptr;
  // Without either, the password comes from the file, which the key already follows.
  const char* given = password != nullptr ? password : (percent != nullptr ? percent + 1 : nullptr);
  const bool same_password = given == nullptr || !settings_ || !settings_->credentials ||
                             settings_->credentials->password == given;
  if (!settings_ || key != key_ || !same_password) {
    settings_ = std::make_shared<const SmbSettings>(SmbSettingsFromEnvironment());
    key_ = std::move(key);
  }
  return settings_;
}

bool CredentialsGoTo(const std::string& asking_server, const std::string& configured_host) {
  if (asking_server.size() != configured_host.size()) return false;
  for (size_t i = 0; i < asking_server.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(asking_server[i])) !=
        std::tolower(static_cast<unsigned char>(configured_host[i]))) {
      return false;
    }
  }
  return true;
}

std::optional<SmbEndpoint> ParseSmbServer(const std::string& server, uint16_t default_port) {
  SmbEndpoint endpoint;
  size_t colon = server.rfind(':');
  if (colon == std::string::npos) {
    endpoint.host = server;
    endpoint.port = default_port;
  } else {
    endpoint.host = server.substr(0, colon);
    auto port = Number(server.substr(colon + 1), 1, 65535);
    if (!port) return std::nullopt;
    endpoint.port = static_cast<uint16_t>(*port);
  }
  if (endpoint.host.empty()) return std::nullopt;
  // A host name never holds these; they would change the URL's meaning.
  if (endpoint.host.find_first_of("/@:;?#% \t") != std::string::npos) return std::nullopt;
  return endpoint;
}

std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string SmbUrl(const SmbEndpoint& endpoint, const SharePath& path) {
  std::string url = "smb://" + endpoint.host;
  if (endpoint.port != 0) url += ":" + std::to_string(endpoint.port);
  // Names are Windows-1252 here; the library takes UTF-8.
  url += "/" + PercentEncode(Cp1252ToUtf8(path.share));
  for (const std::string& part : path.rest) url += "/" + PercentEncode(Cp1252ToUtf8(part));
  return url;
}

}  // namespace brimvale
