/*
 * Tests that InitializeVBB reads the catalog configuration from the temp directory, reports each
 * step as lines in list 1 of the sink, fills the process's zar info and system objects, and starts
 * the data layer. The fixture runs over in-memory shares. MakeReachableHost writes the host files
 * the start-up needs, and WriteCatalogIni puts the configuration in temp_dir_. ConfigurationLines
 * and LastLines split list 1 into the configuration report and its tail, so each test compares one
 * part. Several tests call InitializeVBB twice to see whether a later failing run keeps, replaces
 * or clears the data layer from the first.
 */
#include "bb/initialize_vbb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "hostbuilder/host_builder.h"
#include "state/c_system.h"
#include "state/c_zar_info.h"
#include "state/process_state.h"
#include "support/errors.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

using hostbuilder::WriteCatalogIni;
using Keys = std::vector<std::pair<std::string, std::string>>;

class InitializeVBBTest : public testing::ShareTest {
 protected:
  InitializeVBBTest() : ShareTest(testing::Shares::kInMemory) {}

  void SetUp() override {
    // The previous test's TEMP names a directory that is gone by now.
    ::unsetenv("TEMP");
    // TEMP is cleared before the base SetUp runs, so the base set-up starts from an unset
    // variable.
    ShareTest::SetUp();
  }

  // A host whose start-up succeeds: the terminal map names this computer, the links file is
  // there.
  void MakeReachableHost() {
    // A single terminal map line is enough for the start-up to find this computer; the links file
    // is written with no entries.
    host().WriteTtymap({"PC01 12,4"});
    host().WriteLinksFile({});
  }

  // List1 up to (without) the first line of the data layer start-up.
  std::vector<std::string> ConfigurationLines() const {
    const auto& lines = Lines(ListId::kList1);
    // If the start-up line never appears, end is lines.end() and the whole list comes back.
    auto end = std::find(lines.begin(), lines.end(), "  Attempting to start BusinessBasic");
    return std::vector<std::string>(lines.begin(), end);
  }

  std::vector<std::string> LastLines(size_t n) const {
    const auto& lines = Lines(ListId::kList1);
    // The caller must ask for no more lines than the list holds, because the start iterator is
    // found by stepping back n from end(). Example: with 14 lines, LastLines(2) gives the 13th and
    // 14th.
    return std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(n), lines.end());
  }

  // The key names mix upper and lower case, and the report prints them in lower case. CatalogShare
  // comes back as a UNC path built from Server.
  const Keys full_keys_ = {{"Server", "host1"}, {"DataShare", "data"}, {"CatalogShare", "CATCON"},
                           {"Directory", "D1"}, {"TerminalID", "12"},  {"CustomerNumber", "4711"}};
};

TEST_F(InitializeVBBTest, ReportsTheConfigurationAndStartsTheDataLayer) {
  MakeReachableHost();
  WriteCatalogIni(temp_dir_, full_keys_);
  InitializeVBB();

  // The catalogshare line has no equals sign and already shows the widened path \\host1\CATCON\.
  // The report ends with an empty line just before the start-up begins.
  EXPECT_EQ(ConfigurationLines(), (std::vector<std::string>{
                                      "  Init ZarInfo Class",
                                      "  Init System Class",
                                      "  Retrieving qvxcatlog.ini entries.",
                                      "   server=host1",
                                      "   datashare=data",
                                      "   catalogshare\\\\host1\\CATCON\\",
                                      "   directory=D1",
                                      "   terminalid=12",
                                      "   customernumber=4711",
                                      "  Setting System.mUNCDrive  host1",
                                      "  Setting System.mDirectory  D1",
                                      "",
                                  }));
  EXPECT_EQ(LastLines(2), (std::vector<std::string>{"  BusinessBasic Started", ""}));
  // On a successful start, the Error 91 line appears nowhere in list 1.
  EXPECT_EQ(std::count(Lines(ListId::kList1).begin(), Lines(ListId::kList1).end(),
                       "  Error 91 BB start failed"),
            0);

  const cZarInfo& zar_info = *Process().zar_info;
  EXPECT_EQ(zar_info.Server, "host1");
  EXPECT_EQ(zar_info.DataShare, "data");
  // The stored CatalogShare is the full UNC path, not the bare share name written in the file.
  EXPECT_EQ(zar_info.CatalogShare, "\\\\host1\\CATCON\\");
  EXPECT_EQ(zar_info.Directory, "D1");
  EXPECT_EQ(zar_info.TerminalID, "12");
  EXPECT_EQ(zar_info.CustomerNumber, 4711);
  EXPECT_EQ(Process().system->mUNCDrive, "host1");
  EXPECT_EQ(Process().system->mDirectory, "D1");
  EXPECT_NE(Process().data_layer, nullptr);
  EXPECT_NE(Process().open_files, nullptr);
}

TEST_F(InitializeVBBTest, MissingConfigurationLeavesEmptyObjectsAndTheEarlierInstance) {
  MakeReachableHost();
  WriteCatalogIni(temp_dir_, full_keys_);
  InitializeVBB();
  auto earlier = Process().data_layer;
  auto earlier_system = Process().system;
  ASSERT_NE(earlier, nullptr);

  // Putting a directory where the file was makes the configuration unreadable while its path still
  // exists.
  std::filesystem::remove(temp_dir_ / "qVXCatalog.ini");
  std::filesystem::create_directory(temp_dir_ / "qVXCatalog.ini");  // a directory is no file
  // A fresh sink, so only the second run's lines are compared.
  sink_ = MemorySink();
  InitializeVBB();
  // Without a configuration the report stops after the two Init lines and one line saying the user
  // is not set up. No Retrieving line is printed and no start-up follows.
  EXPECT_EQ(Lines(ListId::kList1),
            (std::vector<std::string>{"  Init ZarInfo Class", "  Init System Class",
                                      "  User NOT running Pellucor 5"}));
  // The data layer from the first run survives, while the system object is replaced and zar info
  // is rebuilt empty.
  EXPECT_EQ(Process().data_layer, earlier);
  EXPECT_NE(Process().system, earlier_system);
  EXPECT_EQ(Process().zar_info->Server, "");
  EXPECT_EQ(Process().zar_info->CustomerNumber, 0);
  // With empty Server and Directory the path collapses to \\\KELDLNK\: two leading backslashes, an
  // empty server name, then the share. Compare with SystemPathsFollowServerAndDirectory.
  EXPECT_EQ(Process().system->KELDLNK(), "\\\\\\KELDLNK\\");
}

// Key names match whatever their case (SERVER), values are cut to 99 characters, and missing keys
// read as empty.
TEST_F(InitializeVBBTest, MissingKeysAndTheValueLimit) {
  // An empty customernumber is reported as 0 and does not end the run, unlike the values in
  // CustomerNumberThatIsNoNumberEndsTheRun.
  WriteCatalogIni(temp_dir_, {{"SERVER", std::string(150, 's')}, {"customernumber", ""}});
  InitializeVBB();
  const std::string server(99, 's');
  // The catalog share is built from the cut server name and an empty share name, giving
  // \\<server>\\.
  EXPECT_EQ(ConfigurationLines(), (std::vector<std::string>{
                                      "  Init ZarInfo Class",
                                      "  Init System Class",
                                      "  Retrieving qvxcatlog.ini entries.",
                                      "   server=" + server,
                                      "   datashare=",
                                      "   catalogshare\\\\" + server + "\\\\",
                                      "   directory=",
                                      "   terminalid=",
                                      "   customernumber=0",
                                      "  Setting System.mUNCDrive  " + server,
                                      "  Setting System.mDirectory  ",
                                      "",
                                  }));
  // No share root answers for this server: the start-up ends early, no error to report.
  EXPECT_EQ(LastLines(2), (std::vector<std::string>{"  BusinessBasic Started", ""}));
  // Even when the start-up ends early, a data layer instance is in place afterwards.
  EXPECT_NE(Process().data_layer, nullptr);
}

// No host files are written here, so the paths come from the configuration alone.
TEST_F(InitializeVBBTest, SystemPathsFollowServerAndDirectory) {
  WriteCatalogIni(temp_dir_, {{"Server", "srv1"}, {"Directory", "acme"}});
  InitializeVBB();
  // KELDLNK is server, then the fixed share, then the directory: \\srv1\KELDLNK\acme. CATCON has
  // no directory part.
  EXPECT_EQ(Process().system->KELDLNK(), "\\\\srv1\\KELDLNK\\acme");
  EXPECT_EQ(Process().system->CATCON(), "\\\\srv1\\CATCON\\");
}

TEST_F(InitializeVBBTest, StartFailingWithError91IsReportedAndClearsTheInstance) {
  MakeReachableHost();
  WriteCatalogIni(temp_dir_, full_keys_);
  InitializeVBB();
  ASSERT_NE(Process().data_layer, nullptr);

  // Removing only the terminal map makes the second start-up fail with error 91. The report names
  // the step, then the error, and still prints the started line.
  shares_.Remove("\\\\host1\\KELDLNK\\ttymap");
  InitializeVBB();
  EXPECT_EQ(LastLines(4),
            (std::vector<std::string>{"    ttymap not found", "  Error 91 BB start failed",
                                      "  BusinessBasic Started", ""}));
  // Error 91 clears the instance instead of keeping the one from the first run.
  EXPECT_EQ(Process().data_layer, nullptr);
}

TEST_F(InitializeVBBTest, OtherStartFailuresAreIgnoredAndKeepTheEarlierInstance) {
  MakeReachableHost();
  WriteCatalogIni(temp_dir_, full_keys_);
  InitializeVBB();
  auto earlier = Process().data_layer;
  ASSERT_NE(earlier, nullptr);

  // A links file that cannot be read fails the start-up with another error than 91.
  shares_.Remove("\\\\host1\\KELDLNK\\LINKSFILE");
  // A directory where the links file belongs means the file is present but cannot be read.
  shares_.MakeDirectory("\\\\host1\\KELDLNK\\LINKSFILE");
  sink_ = MemorySink();
  // The other error does not escape as an exception and prints no Error 91 line, and the first
  // run's instance stays.
  EXPECT_NO_THROW(InitializeVBB());
  EXPECT_EQ(std::count(Lines(ListId::kList1).begin(), Lines(ListId::kList1).end(),
                       "  Error 91 BB start failed"),
            0);
  EXPECT_EQ(LastLines(2), (std::vector<std::string>{"  BusinessBasic Started", ""}));
  EXPECT_EQ(Process().data_layer, earlier);
}

// The caller learns what happened from the outcome: started, no configuration, or the start-up's
// error with the step it stopped at. The process's sink is its own again afterwards.
TEST_F(InitializeVBBTest, TellsItsCallerWhatHappened) {
  // Each case shapes the host for one outcome; error 0 stands for a null outcome.error.
  const struct Case {
    const char* name;
    ConfigurationResult result;
    int error;         // 0: none
    const char* step;  // the step a failing start-up stopped at
  } cases[] = {
      {"reachable host", ConfigurationResult::kRan, 0, ""},
      {"no configuration", ConfigurationResult::kNoConfiguration, 0, ""},
      {"system share does not answer", ConfigurationResult::kRan, 0, ""},
      {"no terminal map", ConfigurationResult::kStartupError, kErrObjectNotSet, "ttymap not found"},
      {"links file unreadable", ConfigurationResult::kStartupError, kErrPathFileAccess,
       "setting cLinks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting the fixture by hand gives each case a fresh temp directory and sink, and clears
    // TEMP again.
    TearDown();
    SetUp();
    const std::string name = c.name;
    if (name != "no configuration") {
      // nohost has no share root, so its start-up ends early and still counts as kRan.
      WriteCatalogIni(temp_dir_, name == "system share does not answer"
                                     ? Keys{{"Server", "nohost"}, {"Directory", "D1"}}
                                     : full_keys_);
    }
    // The shares in memory outlast the fixture: each case writes the host it needs.
    host().WriteTtymap({"PC01 12,4"});
    host().WriteLinksFile({});
    // The files removed here are written back at the top of the next iteration.
    if (name == "no terminal map") shares_.Remove("\\\\host1\\KELDLNK\\ttymap");
    if (name == "links file unreadable") {
      shares_.Remove("\\\\host1\\KELDLNK\\LINKSFILE");
      shares_.MakeDirectory("\\\\host1\\KELDLNK\\LINKSFILE");
    }

    const ConfigurationOutcome outcome = InitializeVBB();
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.error ? outcome.error->number() : 0, c.error);
    EXPECT_EQ(outcome.step, c.step);
    EXPECT_EQ(Process().sink, &sink_);
    // In these cases a data layer is present exactly when the result is kRan.
    EXPECT_EQ(Process().data_layer != nullptr, c.result == ConfigurationResult::kRan);
  }
}

TEST_F(InitializeVBBTest, CustomerNumberThatIsNoNumberEndsTheRun) {
  struct Case {
    std::string value;
    int error;
  };
  for (const Case& c : std::vector<Case>{
           {"abc", kErrTypeMismatch}, {"12.5", kErrTypeMismatch}, {"2147483648", kErrOverflow}}) {
    sink_ = MemorySink();
    WriteCatalogIni(temp_dir_, {{"Server", "host1"}, {"CustomerNumber", c.value}});
    EXPECT_EQ(ErrorNumber([] { InitializeVBB(); }), c.error) << c.value;
    // The run stops after the terminalid line, so no customernumber line is ever printed.
    EXPECT_EQ(Lines(ListId::kList1).back(), "   terminalid=") << c.value;
  }
}

// The configuration names the server that gets the user's logon: anything but a host name or
// address with an optional port ends the run before any share is reached.
TEST_F(InitializeVBBTest, ServerThatIsNoServerNameEndsTheRun) {
  for (const char* value : {"host1\\C$", "host1@SSL@443", ".", "host1\\pipe", "host 1"}) {
    sink_ = MemorySink();
    WriteCatalogIni(temp_dir_, {{"Server", value}});
    EXPECT_EQ(ErrorNumber([] { InitializeVBB(); }), kErrBadFileNumber) << value;
    // The server value is checked right after the Retrieving line, before any key is printed.
    EXPECT_EQ(Lines(ListId::kList1).back(), "  Retrieving qvxcatlog.ini entries.") << value;
  }
  // A plain host name and an IPv4 address with a port are both accepted.
  for (const char* value : {"host1", "127.0.0.1:4455"}) {
    sink_ = MemorySink();
    WriteCatalogIni(temp_dir_, {{"Server", value}});
    EXPECT_EQ(ErrorNumber([] { InitializeVBB(); }), 0) << value;
  }
}

#ifndef _WIN32
// A configuration another user could have written is refused, as ssh refuses its own.
TEST_F(InitializeVBBTest, ConfigurationOthersMayChangeEndsTheRun) {
  WriteCatalogIni(temp_dir_, full_keys_);
  const std::string ini = (temp_dir_ / kCatalogFile).string();
  ::chmod(ini.c_str(), 0666);
  // Mode 0666 lets other users write the file, and the error text names its path.
  BBError error = testing::ErrorOf([] { InitializeVBB(); });
  EXPECT_EQ(error.number(), kErrPermissionDenied);
  EXPECT_EQ(error.description(),
            "Bad owner or permissions on " + ini + ": other users may change it");
  // The permission check comes after Init System Class and before the Retrieving line.
  EXPECT_EQ(Lines(ListId::kList1).back(), "  Init System Class");
  ::chmod(ini.c_str(), 0600);
  // With mode 0600 the same file is read without error.
  EXPECT_EQ(ErrorNumber([] { InitializeVBB(); }), 0);
}
#endif

// CustomerNumberValue accepts only an optional sign and decimal digits, with spaces around them.
// Values outside int32 raise 6 and any other text raises 13.
TEST(CustomerNumberValue, ConvertsPlainDecimalIntegers) {
  struct Case {
    std::string text;
    int32_t value;
    int error;
  };
  // An overflowing digit string with a trailing letter still gives 13, so a bad character is
  // reported before size. An inner space (1 2) is rejected as well.
  const std::vector<Case> cases = {
      {"42", 42, 0},
      {"  -7 ", -7, 0},
      {"+15", 15, 0},
      {"007", 7, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 6},
      {"-2147483649", 0, 6},
      {"99999999999999999999999", 0, 6},
      {"99999999999999999999x", 0, 13},
      {"", 0, 13},
      {"   ", 0, 13},
      {"-", 0, 13},
      {"1 2", 0, 13},
      {"12.5", 0, 13},
      {"1e3", 0, 13},
      {"0x10", 0, 13},
      {"abc", 0, 13},
  };
  for (const Case& c : cases) {
    try {
      // A case that expects an error but returns reaches the next check and fails on c.error == 0.
      EXPECT_EQ(CustomerNumberValue(c.text), c.value) << c.text;
      EXPECT_EQ(c.error, 0) << c.text;
    } catch (const BBError& e) {
      EXPECT_EQ(e.number(), c.error) << c.text;
    }
  }
}

}  // namespace
}  // namespace brimvale
