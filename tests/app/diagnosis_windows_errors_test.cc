// The one table of Windows's network errors: each error the diagnosis meets on Windows, the step it
// fails, the cause and the remedy. Run on every build (the table is free of Windows itself); the
// Windows build runs it under Wine.

#include "app/diagnosis_windows_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "app/diagnosis.h"

namespace brimvale {
namespace {

struct Expected {
  uint32_t code;
  const char* step;
  const char* cause_says;   // a word the cause must hold
  const char* remedy_says;  // and one of the remedy
};

// The errors Windows reports reaching a share, and where each must show.
const Expected kExpected[] = {
    {51, "name", "cannot find the server", "Server in"},
    {52, "name", "same name", "another name"},
    {53, "name", "does not resolve", "Server in"},
    {1203, "name", "misspelt", "Server in"},
    {1222, "name", "not connected to a network", "network"},
    {54, "port", "busy", "again"},
    {121, "port", "did not answer in time", "445"},
    {1225, "port", "refused the connection", "445"},
    {1231, "port", "cannot be reached", "route"},
    {1232, "port", "cannot be reached", "445"},
    {1234, "port", "file sharing port", "445"},
    {1236, "port", "firewall", "firewall"},
    {58, "logon", "SMB 1", "SMB 2"},
    {59, "logon", "signing", "signing"},
    {64, "logon", "signing", "signing"},
    {69, "logon", "no more sessions", "Close other connections"},
    {71, "logon", "no more connections", "Close other connections"},
    {86, "logon", "password", "net use"},
    {1208, "logon", "signing", "signing"},
    {1219, "logon", "another user", "/delete"},
    {1244, "logon", "not authenticated", "net use"},
    {1265, "logon", "sign", "signing"},
    {1272, "logon", "guest", "user account with a password"},
    {1311, "logon", "domain controller", "VPN"},
    {1312, "logon", "without a user's logon", "desktop"},
    {1326, "logon", "password is wrong", "net use"},
    {1327, "logon", "empty password", "administrator"},
    {1328, "logon", "time of day", "administrator"},
    {1329, "logon", "from this computer", "administrator"},
    {1330, "logon", "expired", "Change the password"},
    {1331, "logon", "disabled", "administrator"},
    {1385, "logon", "right", "Access this computer from the network"},
    {1396, "logon", "Kerberos name", "Server in"},
    {1398, "logon", "clocks", "clock"},
    {1789, "logon", "trust", "domain"},
    {1793, "logon", "expired", "administrator"},
    {1907, "logon", "must be changed", "Change the password"},
    {1909, "logon", "locked out", "unlock"},
    {1935, "logon", "selective authentication", "administrator"},
    {2202, "logon", "user name", "Credential Manager"},
    {2242, "logon", "expired", "Change the password"},
    {0xC000A000, "logon", "signing", "signing"},
    {0xC05D0002, "logon", "guest", "user account with a password"},
    {2, "data_share", "not found", "export share"},
    {3, "data_share", "not found", "export share"},
    {5, "data_share", "may not open share", "reading and writing"},
    {65, "data_share", "network access", "reading and writing"},
    {66, "data_share", "no folder share", "share's name"},
    {67, "data_share", "has no share", "export share"},
    {70, "data_share", "paused", "resume"},
    {1920, "data_share", "link", "folder behind share"},
    {2250, "data_share", "no longer exists", "Connect the share again"},
};

class WindowsErrorTableTest : public ::testing::TestWithParam<Expected> {};

TEST_P(WindowsErrorTableTest, EachErrorFailsItsStepWithItsCauseAndRemedy) {
  const Expected& expected = GetParam();
  const WindowsNetworkError* error = FindWindowsNetworkError(expected.code);
  ASSERT_NE(error, nullptr) << expected.code;
  EXPECT_STREQ(error->step, expected.step);

  const std::string root = "\\\\orvhost\\KELDLNK\\";
  const DiagnosisStep step =
      WindowsErrorStep(expected.code, "what Windows says", root, "C:\\Temp\\qVXCatalog.ini");
  EXPECT_EQ(step.status, StepStatus::kFailed);
  EXPECT_NE(step.found.find("Windows could not open \\\\orvhost\\KELDLNK\\: error "),
            std::string::npos)
      << step.found;
  EXPECT_NE(step.found.find(std::string("(") + error->name + "): what Windows says"),
            std::string::npos)
      << step.found;
  EXPECT_NE(step.cause.find(expected.cause_says), std::string::npos) << step.cause;
  EXPECT_NE(step.remedy.find(expected.remedy_says), std::string::npos) << step.remedy;
  // Every placeholder is filled in.
  for (const std::string& text : {step.cause, step.remedy}) {
    EXPECT_EQ(text.find('{'), std::string::npos) << text;
  }

  // The network steps: the error's own step fails, those before it are ok (Windows got that
  // far, unless the error does not show it), those after it are skipped; a share's error leaves
  // all three ok.
  const int own = std::string(expected.step) == "name"    ? 0
                  : std::string(expected.step) == "port"  ? 1
                  : std::string(expected.step) == "logon" ? 2
                                                          : 3;
  const char* network[] = {"name", "port", "logon"};
  for (int at = 0; at < 3; ++at) {
    const DiagnosisStep shown = WindowsNetworkStep(network[at], expected.code, "", root, "x.ini");
    const StepStatus before = error->answered ? StepStatus::kOk : StepStatus::kSkipped;
    const StepStatus wanted = at < own    ? before
                              : at == own ? StepStatus::kFailed
                                          : StepStatus::kSkipped;
    EXPECT_EQ(shown.status, wanted) << network[at] << ": " << shown.found;
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, WindowsErrorTableTest, ::testing::ValuesIn(kExpected),
                         [](const ::testing::TestParamInfo<Expected>& info) {
                           char name[24];
                           std::snprintf(name, sizeof name,
                                         info.param.code < 0x10000 ? "Error%u" : "Error0x%X",
                                         static_cast<unsigned>(info.param.code));
                           return std::string(name);
                         });

TEST(WindowsErrorTable, EveryEntryIsWholeAndEachCodeOnce) {
  std::set<uint32_t> codes;
  for (const WindowsNetworkError& error : WindowsNetworkErrors()) {
    EXPECT_TRUE(codes.insert(error.code).second) << error.code << " twice";
    const std::string step = error.step;
    EXPECT_TRUE(step == "name" || step == "port" || step == "logon" || step == "data_share")
        << error.code << ": " << step;
    EXPECT_TRUE(std::find(kDiagnosisStepIds.begin(), kDiagnosisStepIds.end(), step) !=
                kDiagnosisStepIds.end());
    EXPECT_NE(std::string(error.name), "") << error.code;
    EXPECT_GT(std::string(error.cause).size(), 10u) << error.code;
    const std::string remedy = error.remedy;
    ASSERT_FALSE(remedy.empty()) << error.code;
    EXPECT_EQ(remedy.back(), '.') << error.code << ": a remedy is a sentence";
    for (const std::string& text : {std::string(error.cause), remedy}) {
      for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
        const std::string placeholder = text.substr(at, text.find('}', at) - at + 1);
        EXPECT_TRUE(placeholder == "{server}" || placeholder == "{share}" ||
                    placeholder == "{catalog}")
            << error.code << ": " << placeholder;
      }
    }
  }
  // Every error listed above is in the table, and the table holds nothing untested.
  EXPECT_EQ(codes.size(), std::size(kExpected));
}

TEST(WindowsErrorTable, APathNotFoundDoesNotShowThatTheServerAnswered) {
  // Wine gives 3 for a server it does not know, and 2 for a share; Windows gives 53 and 67.
  for (const uint32_t code : {2u, 3u}) {
    EXPECT_FALSE(FindWindowsNetworkError(code)->answered) << code;
    const DiagnosisStep name = WindowsNetworkStep("name", code, "", "\\\\h\\KELDLNK\\", "x");
    EXPECT_EQ(name.status, StepStatus::kSkipped);
    EXPECT_EQ(name.found,
              "Windows did not say whether the server answered; the data_share step shows what it "
              "reported");
  }
  for (const uint32_t code : {5u, 65u, 67u}) EXPECT_TRUE(FindWindowsNetworkError(code)->answered);
}

TEST(WindowsErrorTable, AnHresultOfAWindowsErrorIsThatError) {
  ASSERT_NE(FindWindowsNetworkError(0x80070040), nullptr);  // 0x80070040: error 64
  EXPECT_EQ(FindWindowsNetworkError(0x80070040)->code, 64u);
  EXPECT_EQ(FindWindowsNetworkError(0x800704F8)->code, 1272u);
  EXPECT_EQ(FindWindowsNetworkError(12345), nullptr);
  EXPECT_EQ(FindWindowsNetworkError(0), nullptr);
}

TEST(WindowsErrorTable, FilledInForTheShareAndTheConfiguration) {
  const DiagnosisStep missing =
      WindowsErrorStep(67, "", "\\\\orvhost\\CATCON\\", "C:\\Temp\\qVXCatalog.ini");
  EXPECT_EQ(missing.found,
            "Windows could not open \\\\orvhost\\CATCON\\: error 67 (ERROR_BAD_NET_NAME)");
  EXPECT_EQ(missing.cause,
            "the server orvhost answered, but has no share CATCON (or hides it from this user)");
  EXPECT_EQ(missing.remedy,
            "Have the host's administrator export share CATCON to this user, or correct the "
            "share's name in C:\\Temp\\qVXCatalog.ini.");
  const DiagnosisStep signing = WindowsErrorStep(0xC000A000, "", "\\\\nas\\KELDLNK\\", "x.ini");
  EXPECT_EQ(
      signing.found,
      "Windows could not open \\\\nas\\KELDLNK\\: error 0xC000A000 (STATUS_INVALID_SIGNATURE)");
}

TEST(WindowsErrorTable, AnUnknownErrorFailsTheLogonWithItsNumber) {
  const std::string root = "\\\\orvhost\\KELDLNK\\";
  const DiagnosisStep logon = WindowsNetworkStep("logon", 4242, "Something odd", root, "x.ini");
  EXPECT_EQ(logon.status, StepStatus::kFailed);
  EXPECT_EQ(logon.found,
            "Windows could not open \\\\orvhost\\KELDLNK\\: error 4242: Something odd");
  EXPECT_NE(logon.remedy.find("Explorer"), std::string::npos);
  EXPECT_EQ(WindowsNetworkStep("name", 4242, "", root, "x.ini").status, StepStatus::kSkipped);
  EXPECT_EQ(WindowsNetworkStep("port", 4242, "", root, "x.ini").status, StepStatus::kSkipped);
}

TEST(WindowsErrorTable, ASharesAnswerMakesTheNetworkStepsOk) {
  const std::string root = "\\\\orvhost\\KELDLNK\\";
  for (const char* step : {"name", "port", "logon"}) {
    const DiagnosisStep shown = WindowsNetworkStep(step, 0, "", root, "x.ini");
    EXPECT_EQ(shown.status, StepStatus::kOk) << step;
    EXPECT_NE(shown.found.find("orvhost"), std::string::npos) << shown.found;
  }
}

}  // namespace
}  // namespace brimvale
