#include "app/environment_report.h"

#include <gtest/gtest.h>

#include "app/run_sequence.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

TEST(EnvironmentReportTest, SecretsAreMaskedEverythingElseShownAsItIs) {
  const struct {
    const char* entry;
    const char* shown;
  } cases[] = {
      {"BRIMVALE_SMB_PASSWORD=hunter2", "BRIMVALE_SMB_PASSWORD=********"},
      {"db_passwd=x", "db_passwd=********"},
      {"AWS_SECRET_ACCESS_KEY=abc", "AWS_SECRET_ACCESS_KEY=********"},
      {"GITHUB_TOKEN=ghp_1", "GITHUB_TOKEN=********"},
      {"MY_CREDENTIALS=a=b", "MY_CREDENTIALS=********"},
      {"GPG_KEY=0xDEAD", "GPG_KEY=********"},
      {"api_key=1", "api_key=********"},
      {"SECRET=", "SECRET="},  // empty: nothing to hide
      {"KEY=1", "KEY=1"},
      {"KEYBOARD_LAYOUT=de", "KEYBOARD_LAYOUT=de"},
      {"MONKEY=1", "MONKEY=1"},
      {"PATH=/usr/bin:/bin", "PATH=/usr/bin:/bin"},
      {"OS=Linux", "OS=Linux"},
      {"HOME=/home/PASSWORD", "HOME=/home/PASSWORD"},  // only the name counts
      {"", ""},
      {"NOEQUALSIGN_TOKEN", "NOEQUALSIGN_TOKEN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskedEnvironmentString(c.entry), c.shown) << c.entry;
  }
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
                                "SERVICE_TOKEN=********"};
  expected.resize(40);
  EXPECT_EQ(Lines(ListId::kList4), expected);
  for (const auto& file : {LogPath(), CatalogCopy()}) {
    const std::string log = Slurp(file);
    EXPECT_NE(log.find("\r\nBRIMVALE_SMB_PASSWORD=********\r\nUSER=anna\r\n"), std::string::npos)
        << file;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << file;
    EXPECT_EQ(log.find("t0k3n"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace brimvale
