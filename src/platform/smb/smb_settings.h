#ifndef BRIMVALE_PLATFORM_SMB_SMB_SETTINGS_H_
#define BRIMVALE_PLATFORM_SMB_SMB_SETTINGS_H_

// How the direct SMB client reaches a server: port, timeout, credentials and Kerberos, taken from
// the environment, and the SMB URL of a share path. Nothing here talks to the network, so all of
// it is usable (and tested) in builds without the SMB client library.
//
// Environment:
//   BRIMVALE_SMB_PORT         TCP port when the server name carries none (default: the library's,
//                             445 then 139)
//   BRIMVALE_SMB_TIMEOUT      seconds a server may take to answer (default 10, at most 3600)
//   BRIMVALE_SMB_CREDENTIALS  a credentials file: "username=", "password=", "domain=" lines, as
//                             smbclient's --authentication-file reads them; refused when its group
//                             or other users may read it
//   BRIMVALE_SMB_USER, BRIMVALE_SMB_PASSWORD, BRIMVALE_SMB_DOMAIN
//                             override the file's values field by field; a user given as
//                             "user%password" carries the password when BRIMVALE_SMB_PASSWORD is
//                             unset
// With no user from either source the client logs on as a guest. A Kerberos ticket (KRB5CCNAME,
// or the default cache /tmp/krb5cc_<uid>) makes it try Kerberos first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/share_path.h"

namespace brimvale {

inline constexpr const char* kSmbPortVariable = "BRIMVALE_SMB_PORT";
inline constexpr const char* kSmbTimeoutVariable = "BRIMVALE_SMB_TIMEOUT";
inline constexpr const char* kSmbCredentialsVariable = "BRIMVALE_SMB_CREDENTIALS";
inline constexpr const char* kSmbUserVariable = "BRIMVALE_SMB_USER";
inline constexpr const char* kSmbPasswordVariable = "BRIMVALE_SMB_PASSWORD";
inline constexpr const char* kSmbDomainVariable = "BRIMVALE_SMB_DOMAIN";

inline constexpr int kDefaultSmbTimeoutSeconds = 10;

// Text whose bytes are overwritten when it is released (a password), so that no freed memory of
// the process holds it. Copies and moves are wiped the same way.
class WipedString : public std::string {
 public:
  using std::string::string;
  WipedString(const std::string& text) : std::string(text) {}  // NOLINT: implicit, as a string
  WipedString(const WipedString&) = default;
  WipedString(WipedString&& other) noexcept : std::string(other) { other.Wipe(); }
  WipedString& operator=(const WipedString& other) {
    Wipe();
    std::string::operator=(other);
    return *this;
  }
  WipedString& operator=(WipedString&& other) noexcept {
    Wipe();
    std::string::operator=(other);
    other.Wipe();
    return *this;
  }
  ~WipedString() { Wipe(); }

  void Wipe();
};

struct SmbCredentials {
  std::string user;
  WipedString password;
  std::string domain;

  bool operator==(const SmbCredentials&) const = default;
};

struct SmbSettings {
  uint16_t port = 0;  // 0: the library's default ports
  int timeout_ms = kDefaultSmbTimeoutSeconds * 1000;
  std::optional<SmbCredentials> credentials;  // nothing: guest
  bool kerberos = false;                      // a ticket cache is present
  // Why the credentials file was refused ("" when it was not): every connection fails with it.
  std::string credentials_error;

  bool operator==(const SmbSettings&) const = default;
};

// The settings the environment gives now. Never raises; a refused credentials file is reported in
// credentials_error. Once a password is known, the process is taken out of core dumps: a dump
// would hold it.
SmbSettings SmbSettingsFromEnvironment();

// The environment's settings, read again only when what they are read from changed (a variable,
// the credentials file): the credentials file is not read, and the password not copied, on every
// call.
class SmbSettingsSource {
 public:
  std::shared_ptr<const SmbSettings> Now();

 private:
  std::string key_;  // what the settings were read from; never the password
  std::shared_ptr<const SmbSettings> settings_;
};

// Whether the server that asks for a logon is the one the share path names (the host of its
// endpoint, in any letter case). The credentials go to that server only: a referral to another
// server gets a guest logon.
bool CredentialsGoTo(const std::string& asking_server, const std::string& configured_host);

// The values of a credentials file's text. Keys are compared without regard to case and may have
// blanks around '='; the value runs from the first non-blank after '=' to the line's end with
// trailing blanks and CR removed. Lines starting with '#' or ';' and unknown keys are ignored.
// A username "DOMAIN\user" or "DOMAIN/user" also sets the domain. Nothing when no username is
// given.
std::optional<SmbCredentials> ParseSmbCredentials(const std::string& text);

// Reads a credentials file. Nothing, with error set to the reason, when it cannot be read, when
// users other than its owner may read it, or when it names no user.
std::optional<SmbCredentials> ReadSmbCredentialsFile(const std::string& path, std::string& error);

// A server name of a share path split into host and port: "host" takes default_port,
// "host:port" its own port (1 to 65535). Nothing for an empty host or a bad port.
struct SmbEndpoint {
  std::string host;
  uint16_t port = 0;  // 0: the library's default ports
};
std::optional<SmbEndpoint> ParseSmbServer(const std::string& server, uint16_t default_port);

// Percent-encodes every byte except letters, digits and "-._~".
std::string PercentEncode(const std::string& text);

// "smb://host[:port]/share[/rest...]" for a parsed share path, each name percent-encoded.
std::string SmbUrl(const SmbEndpoint& endpoint, const SharePath& path);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_SMB_SMB_SETTINGS_H_
