/*
 * Tests the SMB settings layer: parsing credentials text, turning server names into endpoints and
 * smb URLs with percent-encoding, and reading port, timeout and credentials from environment
 * variables and from a credentials file whose permissions are checked. The tests also check that
 * credentials go only to the configured server, and that a settings source keeps its last result
 * until the environment or the file changes. ScopedEnv records each variable before a test changes
 * it and puts the old values back when it goes out of scope. This lets tests that clear and set
 * the SMB variables leave the process environment as they found it.
 */
#include "platform/smb/smb_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // Records the current value on every call, even for a name set before, so the saved list may
  // hold one name several times. For example, with X unset, Set(X,"a") saves none and Set(X,"b")
  // saves "a".
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = ::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Restoring in reverse order makes the earliest record win. For the example above, X first
    // goes back to "a" and is then unset, its state before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SmbSettings, CredentialsText) {
  struct Case {
    const char* text;
    std::optional<SmbCredentials> expected;
  };
  const Case cases[] = {
      {"username=bob\npassword=pw\ndomain=CORP\n", SmbCredentials{"bob", "pw", "CORP"}},
      {"  Username = bob \r\nPASSWORD =  p w=x \r\n", SmbCredentials{"bob", "p w=x", ""}},
      {"# comment\n; other\nusername=CORP\\bob\npassword=\n", SmbCredentials{"bob", "", "CORP"}},
      {"username=CORP/bob\ndomain=OTHER", SmbCredentials{"bob", "", "OTHER"}},
      {"password=only\n", std::nullopt},
      {"username=\npassword=x\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseSmbCredentials(c.text), c.expected) << c.text;
  }
}

// A default port of 0 puts no port in the URL. A non-zero default is added only when the server
// name carries no port of its own, so "host1:445" keeps 445 over 139. Ports 0 and 65536, an empty
// port, an empty host, and names with '@' or ';' give no endpoint and so no URL.
TEST(SmbSettings, ServerNamesAndUrls) {
  struct Case {
    std::string server;
    uint16_t default_port;
    std::optional<std::string> url;  // of "\\server\SHARE\a b\c%d"
  };
  const Case cases[] = {
      {"127.0.0.1:4455", 0, "smb://127.0.0.1:4455/SHARE/a%20b/c%25d"},
      {"host1", 0, "smb://host1/SHARE/a%20b/c%25d"},
      {"host1", 139, "smb://host1:139/SHARE/a%20b/c%25d"},
      {"host1:445", 139, "smb://host1:445/SHARE/a%20b/c%25d"},
      {"host1:0", 0, std::nullopt},
      {"host1:65536", 0, std::nullopt},
      {"host1:", 0, std::nullopt},
      {":445", 0, std::nullopt},
      {"user@host1", 0, std::nullopt},  // would smuggle a user into the URL
      {"host1;x", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SharePath path{c.server, "SHARE", {"a b", "c%d"}};
    auto endpoint = ParseSmbServer(c.server, c.default_port);
    std::optional<std::string> url;
    if (endpoint) url = SmbUrl(*endpoint, path);
    EXPECT_EQ(url, c.url) << c.server;
  }
  // Letters, digits and "-_.~" pass unchanged. Every other byte, including '/', '\', '#', '?' and
  // bytes above 0x7F, becomes '%' and two uppercase hex digits.
  EXPECT_EQ(PercentEncode("A-z_0.9~/\\#?\xE9"), "A-z_0.9~%2F%5C%23%3F%E9");
}

// With all six variables cleared, the defaults are no port, 10000 ms and no credentials. The
// timeout variable is in seconds, so "3" gives 3000 ms. Zero, negative and non-numeric values fall
// back to the default, and so does 99999.
TEST(SmbSettings, EnvironmentAndCredentialsFile) {
  ScopedEnv env;
  for (const char* name : {kSmbPortVariable, kSmbTimeoutVariable, kSmbCredentialsVariable,
                           kSmbUserVariable, kSmbPasswordVariable, kSmbDomainVariable}) {
    env.Set(name, std::nullopt);
  }
  SmbSettings defaults = SmbSettingsFromEnvironment();
  EXPECT_EQ(defaults.port, 0);
  EXPECT_EQ(defaults.timeout_ms, 10000);
  EXPECT_FALSE(defaults.credentials) << "guest by default";
  EXPECT_EQ(defaults.credentials_error, "");

  env.Set(kSmbPortVariable, "4455");
  env.Set(kSmbTimeoutVariable, "3");
  EXPECT_EQ(SmbSettingsFromEnvironment().port, 4455);
  EXPECT_EQ(SmbSettingsFromEnvironment().timeout_ms, 3000);
  for (const char* bad : {"0", "-1", "abc", "99999"}) {
    env.Set(kSmbTimeoutVariable, bad);
    EXPECT_EQ(SmbSettingsFromEnvironment().timeout_ms, 10000) << bad;
  }

  // mkdtemp makes a fresh directory, so the permission checks below see only the chmod done on the
  // file.
  char pattern[] = "/tmp/brimvale-cred-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path file = std::filesystem::path(pattern) / "creds";
  std::ofstream(file) << "username=smbtest\npassword=Secret123\ndomain=TESTGRP\n";
  env.Set(kSmbCredentialsVariable, file.string());

  ::chmod(file.c_str(), 0644);
  // With read bits for group and other set, the file is refused. The error names the reason, and
  // the password does not appear in it.
  SmbSettings refused = SmbSettingsFromEnvironment();
  EXPECT_FALSE(refused.credentials);
  EXPECT_NE(refused.credentials_error.find("other users"), std::string::npos)
      << refused.credentials_error;
  EXPECT_EQ(refused.credentials_error.find("Secret123"), std::string::npos);

  ::chmod(file.c_str(), 0600);
  SmbSettings from_file = SmbSettingsFromEnvironment();
  EXPECT_EQ(from_file.credentials, (SmbCredentials{"smbtest", "Secret123", "TESTGRP"}));
  EXPECT_EQ(from_file.credentials_error, "");

  // The variables override the file field by field.
  env.Set(kSmbPasswordVariable, "Other");
  EXPECT_EQ(SmbSettingsFromEnvironment().credentials,
            (SmbCredentials{"smbtest", "Other", "TESTGRP"}));
  // A credentials file that cannot be read is reported, but the user and password variables still
  // make credentials. The domain, which only the file supplied, is then empty.
  env.Set(kSmbCredentialsVariable, (std::filesystem::path(pattern) / "none").string());
  env.Set(kSmbUserVariable, "alice");
  SmbSettings missing_file = SmbSettingsFromEnvironment();
  EXPECT_EQ(missing_file.credentials, (SmbCredentials{"alice", "Other", ""}));
  EXPECT_NE(missing_file.credentials_error.find("cannot be read"), std::string::npos);

  std::filesystem::remove_all(pattern);
}

TEST(SmbSettings, CredentialsGoToTheConfiguredServerOnly) {
  struct Case {
    const char* asking;
    const char* configured;
    bool given;
  };
  for (const Case& c : {Case{"orvhost", "orvhost", true}, Case{"ORVHOST", "orvhost", true},
                        Case{"otherhost", "orvhost", false}, Case{"orvhost.evil", "orvhost", false},
                        Case{"", "orvhost", false}, Case{"127.0.0.1", "127.0.0.1", true}}) {
    // Names compare without regard to case, and only whole names match. "orvhost.evil" begins with
    // the configured name but gets nothing, and neither does an empty name.
    EXPECT_EQ(CredentialsGoTo(c.asking, c.configured), c.given) << c.asking;
  }
}

// The environment's settings are read once while nothing they come from changes.
TEST(SmbSettings, SourceReadsAgainOnlyWhenTheEnvironmentChanges) {
  ScopedEnv env;
  for (const char* name : {kSmbPortVariable, kSmbTimeoutVariable, kSmbCredentialsVariable,
                           kSmbUserVariable, kSmbPasswordVariable, kSmbDomainVariable}) {
    env.Set(name, std::nullopt);
  }
  char pattern[] = "/tmp/brimvale-cred-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path file = std::filesystem::path(pattern) / "creds";
  std::ofstream(file) << "username=smbtest\npassword=Secret123\n";
  ::chmod(file.c_str(), 0600);
  env.Set(kSmbCredentialsVariable, file.string());

  // Now returns a shared result that compares equal while nothing changed. Rewriting the file
  // gives a new one. The password variable overrides the file's password. A user variable of
  // "alice%ignored" is split at '%': its user replaces the file's, its password loses to the
  // password variable, and it is used once that variable is cleared.
  SmbSettingsSource source;
  auto first = source.Now();
  EXPECT_EQ(source.Now(), first);
  EXPECT_EQ(first->credentials, (SmbCredentials{"smbtest", "Secret123", ""}));

  // The rewrite changes both the contents and the length of the file.
  std::ofstream(file, std::ios::trunc) << "username=smbtest\npassword=Changed45678\n";
  auto changed = source.Now();
  EXPECT_NE(changed, first);
  EXPECT_EQ(changed->credentials->password, "Changed45678");

  env.Set(kSmbPasswordVariable, "FromTheVariable");
  EXPECT_EQ(source.Now()->credentials->password, "FromTheVariable");
  auto again = source.Now();
  EXPECT_EQ(source.Now(), again);
  env.Set(kSmbUserVariable, "alice%ignored");
  EXPECT_EQ(source.Now()->credentials, (SmbCredentials{"alice", "FromTheVariable", ""}));
  env.Set(kSmbPasswordVariable, std::nullopt);
  EXPECT_EQ(source.Now()->credentials, (SmbCredentials{"alice", "ignored", ""}));
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace brimvale
