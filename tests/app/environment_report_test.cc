#include "app/environment_report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/headless_runner.h"
#include "app/run_sequence.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

// An environment string and how the report shows it.
struct EntryCase {
  const char* entry;
  const char* shown;
};

template <size_t N>
void ExpectShown(const EntryCase (&cases)[N]) {
  for (const EntryCase& c : cases) {
    EXPECT_EQ(MaskedEnvironmentString(c.entry), c.shown) << c.entry;
  }
}

TEST(EnvironmentReportTest, SecretsAreMaskedEverythingElseShownAsItIs) {
  const EntryCase cases[] = {
      {"BRIMVALE_SMB_PASSWORD=hunter2", "BRIMVALE_SMB_PASSWORD=********"},
      {"db_passwd=x", "db_passwd=********"},
      {"AWS_SECRET_ACCESS_KEY=abc", "AWS_SECRET_ACCESS_KEY=********"},
      {"GITHUB_TOKEN=ghp_1", "GITHUB_TOKEN=********"},
      {"MY_CREDENTIALS=a=b", "MY_CREDENTIALS=********"},
      {"GPG_KEY=0xDEAD", "GPG_KEY=********"},
      {"api_key=1", "api_key=********"},
      {"SECRET=", "SECRET="},     // empty: nothing to hide
      {"KEY=1", "KEY=********"},  // a word on its own
      {"KEYBOARD_LAYOUT=de", "KEYBOARD_LAYOUT=de"},
      {"MONKEY=1", "MONKEY=1"},
      {"PATH=/usr/bin:/bin", "PATH=/usr/bin:/bin"},
      {"OS=Linux", "OS=Linux"},
      {"HOME=/home/PASSWORD", "HOME=/home/PASSWORD"},  // a value is no name
      {"", ""},
      {"NOEQUALSIGN_TOKEN", "NOEQUALSIGN_TOKEN"},
  };
  ExpectShown(cases);
}

// Names that say "secret" in other words, in any letter case, and names that only look like them.
TEST(EnvironmentReportTest, SecretNamesInOtherWordsAreMasked) {
  const char* const secret[] = {
      "MYSQL_PWD",
      "SSHPASS",
      "SMTP_PASS",
      "BORG_PASSPHRASE",
      "LDAP_BIND_PW",
      "APIKEY",
      "GH_PAT",
      "NPM_CONFIG__AUTH",
      "JENKINS_AUTH",
      "SENTRY_DSN",
      "DEPLOY_PRIVATE_KEY_B64",
      "KEY_FILE",
      "ssh-key",
      "gh_pat",
      "Smtp_Pass",
      "DBPWD",
      "HTTP_AUTHORIZATION",
      "SESSION_COOKIE",
      "BW_SESSION",
      "AZURE_STORAGE_CONNECTION_STRING",
      "ConnectionStrings__Default",
      "SLACK_WEBHOOK_URL",
      "myApiKey",
  };
  for (const char* name : secret) {
    EXPECT_TRUE(IsSecretName(name)) << name;
    EXPECT_EQ(MaskedEnvironmentString(std::string(name) + "=s3cr3t"),
              std::string(name) + "=********");
  }
  const char* const plain[] = {
      "PWD",
      "OLDPWD",
      "SSH_AUTH_SOCK",
      "XAUTHORITY",
      "COMPASS_HOME",
      "COMPASS",
      "PROXY_BYPASS",
      "PASSENGER_APP_ENV",
      "SSH_ASKPASS",
      "GIT_ASKPASS",
      "PGPASSFILE",
      "PATH",
      "PATCH_LEVEL",
      "HOME",
      "LANG",
      "GIT_AUTHOR_NAME",
      "KEYBOARD_LAYOUT",
      "MONKEY",
      "DBUS_SESSION_BUS_ADDRESS",
      "XDG_SESSION_TYPE",
      "DESKTOP_SESSION",
      "SESSIONNAME",
      "PATHEXT",
      "USER",
      "",
  };
  for (const char* name : plain) EXPECT_FALSE(IsSecretName(name)) << name;
}

// A secret inside a value is masked where it stands; the rest of the value stays readable.
TEST(EnvironmentReportTest, SecretsInValuesAreMaskedTheRestShown) {
  const EntryCase cases[] = {
      {"DATABASE_URL=postgres://app:secret@db/x", "DATABASE_URL=postgres://app:****@db/x"},
      {"HTTPS_PROXY=http://user:secret@proxy:3128", "HTTPS_PROXY=http://user:****@proxy:3128"},
      {"GIT_REMOTE=https://ghp_1x@git.example/a.git", "GIT_REMOTE=https://****@git.example/a.git"},
      {"REDIS_URL=redis://:p#ss@w?rd@cache:6379/0", "REDIS_URL=redis://:****@cache:6379/0"},
      {"MIRRORS=ftp://a:1@h1/x ftp://b:2@h2", "MIRRORS=ftp://a:****@h1/x ftp://b:****@h2"},
      {"AZURE_STORAGE=DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=ab+/c==;"
       "EndpointSuffix=core.windows.net",
       "AZURE_STORAGE=DefaultEndpointsProtocol=https;AccountName=acct;AccountKey=****;"
       "EndpointSuffix=core.windows.net"},
      {"BUS=Endpoint=sb://ns.example/;SharedAccessKeyName=root;SharedAccessKey=k3y",
       "BUS=Endpoint=sb://ns.example/;SharedAccessKeyName=root;SharedAccessKey=****"},
      {"SQL=Server=db;User Id=app;Password = 'a;b&c';Encrypt=true",
       "SQL=Server=db;User Id=app;Password = ****;Encrypt=true"},
      {"ODBC=DRIVER={x};UID=app;PWD=s3cr3t", "ODBC=DRIVER={x};UID=app;PWD=****"},
      {"SAS_URL=https://acct.blob.example/c?sv=2022&SIG=ab%2Bc&se=2030",
       "SAS_URL=https://acct.blob.example/c?sv=2022&SIG=****&se=2030"},
      {"JAVA_TOOL_OPTIONS=-Xmx1g -Dhttp.proxyPassword=abc",
       "JAVA_TOOL_OPTIONS=-Xmx1g -Dhttp.proxyPassword=****"},
      {"SIGNING=-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----\n",
       "SIGNING=-----BEGIN RSA PRIVATE KEY-----****-----END RSA PRIVATE KEY-----\n"},
      {"BRIMVALE_SMB_USER=anna%hunter2", "BRIMVALE_SMB_USER=anna%****"},
      {"brimvale_smb_user=EXAMPLE\\anna%x", "brimvale_smb_user=EXAMPLE\\anna%****"},
      {"USER=anna%x", "USER=anna%****"},
      // Nothing secret: shown as it is.
      {"USER=anna", "USER=anna"},
      {"HTTP_PROXY=http://proxy:3128", "HTTP_PROXY=http://proxy:3128"},
      {"NPM_CONFIG_REGISTRY=https://registry.example/@scope",
       "NPM_CONFIG_REGISTRY=https://registry.example/@scope"},
      {"MAIL=anna@example.com", "MAIL=anna@example.com"},
      {"CA=-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----",
       "CA=-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----"},
      {"LS_COLORS=rs=0:di=01;34:*.key=00;36:*.sig=00;36",
       "LS_COLORS=rs=0:di=01;34:*.key=00;36:*.sig=00;36"},
      {"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus",
       "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/0/bus"},
      {"LESSOPEN=| /usr/bin/lesspipe %s", "LESSOPEN=| /usr/bin/lesspipe %s"},
      {"DATABASE_URL=postgres://app:@db/x", "DATABASE_URL=postgres://app:@db/x"},  // empty
  };
  ExpectShown(cases);
}

// Sets the process's locale (C and C++) for a test and puts the previous one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name)
      : previous_c_(std::setlocale(LC_ALL, nullptr)), previous_cpp_() {
    if (std::setlocale(LC_ALL, name) == nullptr) return;
    set_ = true;
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      // A C++ library without named locales (mingw's): the C locale is set all the same.
    }
  }
  ~ScopedLocale() {
    std::locale::global(previous_cpp_);
    std::setlocale(LC_ALL, previous_c_.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool set() const { return set_; }

 private:
  std::string previous_c_;
  std::locale previous_cpp_;
  bool set_ = false;
};

// In a Turkish locale the capital of i is not I (İ, or i itself in UTF-8), so names folded by the
// locale would lose every secret word with an i: the names are compared in ASCII.
TEST(EnvironmentReportTest, NamesAreComparedAlikeInATurkishLocale) {
  std::unique_ptr<ScopedLocale> turkish;
  for (const char* name :
       {"tr_TR.UTF-8", "tr_TR.utf8", "tr_TR.ISO-8859-9", "tr_TR.iso88599", "Turkish_Turkey.1254"}) {
    turkish = std::make_unique<ScopedLocale>(name);
    if (turkish->set() && std::toupper('i') != 'I') break;
    turkish.reset();
  }
  if (!turkish) {
    GTEST_SKIP() << "no Turkish locale that upper-cases i as other than I is installed (locale -a "
                    "shows none of tr_TR.UTF-8, tr_TR.ISO-8859-9); on Debian: localedef -i tr_TR "
                    "-f UTF-8 tr_TR.UTF-8";
  }
  const EntryCase cases[] = {
      {"my_credential=x", "my_credential=********"},
      {"db_private=x", "db_private=********"},
      {"apikey=x", "apikey=********"},
      {"bw_session=x", "bw_session=********"},
      {"authorization=x", "authorization=********"},
      {"azure_connection_string=x", "azure_connection_string=********"},
      {"sas=https://h/c?sig=abc", "sas=https://h/c?sig=****"},
      {"desktop_session=plasma", "desktop_session=plasma"},
  };
  ExpectShown(cases);
}

class SecretsPlatform : public testing::TestPlatform {
 public:
  std::string EnvironmentString(int32_t index) override {
    switch (index) {
      case 1:
        return "BRIMVALE_SMB_PASSWORD=hunter2";
      case 2:
        return "USER=anna";
      case 3:
        return "SERVICE_TOKEN=t0k3n";
      case 4:
        return "DATABASE_URL=postgres://app:pa55@db/x";
      default:
        return std::string();
    }
  }
};

using EnvironmentRunTest = testing::AppTest;

// The run's List4, its log and the log's copy on the catalog share hold no secret, and List4
// still gets 40 lines.
TEST_F(EnvironmentRunTest, SecretsReachNeitherListNorLog) {
  SecretsPlatform secrets;
  Process().platform = &secrets;
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  RunSequence run;
  run.Start();

  testing::LineList expected = {"BRIMVALE_SMB_PASSWORD=********", "USER=anna",
                                "SERVICE_TOKEN=********", "DATABASE_URL=postgres://app:****@db/x"};
  expected.resize(40);
  EXPECT_EQ(Lines(ListId::kList4), expected);
  for (const auto& file : {LogPath(), CatalogCopy()}) {
    const std::string log = Slurp(file);
    EXPECT_NE(log.find("\r\nBRIMVALE_SMB_PASSWORD=********\r\nUSER=anna\r\n"), std::string::npos)
        << file;
    EXPECT_NE(log.find("\r\nDATABASE_URL=postgres://app:****@db/x\r\n"), std::string::npos) << file;
    for (const char* secret : {"hunter2", "t0k3n", "pa55"}) {
      EXPECT_EQ(log.find(secret), std::string::npos) << file << ": " << secret;
    }
  }
}

// The headless text and the JSON show List4 as the run made it.
TEST_F(EnvironmentRunTest, SecretsReachNeitherHeadlessTextNorJson) {
  SecretsPlatform secrets;
  Process().platform = &secrets;
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  for (const bool json : {false, true}) {
    std::ostringstream out;
    std::ostringstream err;
    RunHeadless(json, out, err);
    const std::string shown = out.str() + err.str();
    EXPECT_NE(shown.find("DATABASE_URL=postgres://app:****@db/x"), std::string::npos) << shown;
    for (const char* secret : {"hunter2", "t0k3n", "pa55"}) {
      EXPECT_EQ(shown.find(secret), std::string::npos) << (json ? "JSON: " : "text: ") << secret;
    }
  }
}

}  // namespace
}  // namespace brimvale
