/*
 * Drives RunSequence through whole runs against a host tree the AppTest fixture writes on disk,
 * then compares what the run wrote to the four lists, its labels and the log file. The log path is
 * fixed when a RunSequence is built, from TEMP or else from the user's configuration folder, so
 * each test reads LogPath() after the fixture has set the environment. Start appends to the lists
 * and to the log, so two starts on one object give doubled output under a single header. The
 * failure tests show where an escaping error, an unwritable log or a stop request cuts a run
 * short, and that the next Start still runs in full.
 */
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "app/activity_log.h"
#include "platform/error.h"
#include "state/process_state.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;
using testing::LineList;

class RunSequenceTest : public AppTest {
 protected:
  // A host whose LINEL cannot be found gives the "Could not open" line and the 919 entry.
  static LineList CouldNotOpen() {
    // ErrorEntry's line is second; the missing-links test strips its five-space indent to compare
    // it with run.message().
    return {"     Could not open LINEL",
            ErrorEntry(919, 90, "Application-defined or object-defined error")};
  }
};

TEST_F(RunSequenceTest, LoadFixesTheLogPathFromTemp) {
  RunSequence run;
  // The path is known before Start, which lets Label2 show it from construction.
  EXPECT_EQ(run.log_path(), (temp_dir_ / "Brimvale.Log").string());
  EXPECT_EQ(run.Label2(), " Log file location :" + (temp_dir_ / "Brimvale.Log").string());
  EXPECT_EQ(run.lblOS(), "");

  ::setenv("TEMP", (temp_dir_.string() + kLogPathSeparator).c_str(), 1);
  // TEMP ending in the separator must still yield a single separator before the file name.
  EXPECT_EQ(RunSequence().log_path(), (temp_dir_ / "Brimvale.Log").string()) << "no double '/'";
}

// TEMP unset is normal on Linux: the log then goes where the configuration is looked for, the
// user's own configuration folder ($XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale), never a
// folder other users share, whatever TMPDIR says, and never the root of the file system.
TEST_F(RunSequenceTest, WithoutTempTheLogFollowsTheConfigurationsDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows gives its temporary folder from TEMP, TMP and the user's profile";
#else
  // Every variable touched is saved here and restored at the end, since later tests read TEMP and
  // HOME.
  std::map<std::string, std::optional<std::string> > saved;
  for (const char* name : {"TEMP", "TMPDIR", "XDG_CONFIG_HOME", "HOME"}) {
    const char* value = ::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  const std::filesystem::path config = temp_dir_.parent_path() / "config";
  std::filesystem::create_directories(config);
  // The symlink makes config/brimvale name temp_dir_, so the run's log path and the fixture's
  // LogPath() are one file reached through different names.
  std::filesystem::create_directory_symlink(temp_dir_, config / "brimvale");
  ::unsetenv("TEMP");
  ::setenv("TMPDIR", "/tmp", 1);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  {
    RunSequence run;
    const std::string log = (config / "brimvale" / "Brimvale.Log").string();
    EXPECT_EQ(run.log_path(), log);
    EXPECT_EQ(run.Label2(), " Log file location :" + log);
    WriteHost({{1, 12, "A", "ACME TOOLS"}});
    run.Start();
    EXPECT_TRUE(run.Passed()) << "the configuration was found in the same directory";
    EXPECT_TRUE(std::filesystem::is_regular_file(LogPath()));
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (temp_dir_.parent_path() / "home").c_str(), 1);
  // Without XDG_CONFIG_HOME the folder falls back to HOME/.config/brimvale.
  EXPECT_EQ(RunSequence().log_path(),
            (temp_dir_.parent_path() / "home" / ".config" / "brimvale" / "Brimvale.Log").string());
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
#endif
}

// No links file is written, so LINEL cannot be opened, yet the run still closes and writes its
// log.
TEST_F(RunSequenceTest, MissingLinksFileRunsToTheEndAndWritesTheLog) {
  WriteConfiguration();
  host().WriteTtymap({"PC01 12,4"});
  host().MakeCatalogShare();
  RunSequence run;
  run.Start();

  EXPECT_TRUE(run.completed());
  EXPECT_FALSE(run.Passed());
  // Startup() appears twice because each run performs two start-ups, one on each side of
  // Started().
  const LineList list1 = Concat({Banner(), Configuration(), Startup(), Started(), Startup(),
                                 TestingLines(), CouldNotOpen(), Closing("PC01", "host1")});
  EXPECT_EQ(Lines(ListId::kList1), list1);
  EXPECT_TRUE(Lines(ListId::kList2).empty());
  EXPECT_TRUE(Lines(ListId::kList3).empty());
  EXPECT_EQ(Lines(ListId::kList4), Environment40());
  EXPECT_EQ(run.lblOS(), "OS is ");
  // The message is the error entry without its five-space indent.
  EXPECT_EQ(run.message(), CouldNotOpen()[1].substr(5));

  // The log, byte for byte after the header; the copy on the catalog share is the same file.
  const std::string log = Slurp(LogPath());
  const size_t header_end = log.find("\r\n");
  ASSERT_NE(header_end, std::string::npos);
  // The header holds values that change between runs, so only its shape is matched: two non-blank
  // fields after the name, separated by fixed runs of spaces.
  EXPECT_TRUE(std::regex_match(log.substr(0, header_end),
                               std::regex("Orvane Brimvale     \\S.*\\S   \\S.*\\S")))
      << log.substr(0, header_end);
  // Everything after the first CRLF is compared byte for byte.
  EXPECT_EQ(log.substr(header_end + 2), LogBody(list1, Environment40()));
  EXPECT_EQ(Slurp(CatalogCopy()), log);
  EXPECT_FALSE(Process().links) << "the own instance's teardown released the tables";
}

TEST_F(RunSequenceTest, NoConfigurationRunsOnWithEmptyValues) {
  RunSequence run;
  run.Start();

  // With no configuration the run reports an unreachable empty share and closes with three empty
  // values.
  const LineList expected = Concat({Banner(), NoConfiguration(), Unreachable(""), TestingLines(),
                                    CouldNotOpen(), Closing("", "", "")});
  EXPECT_EQ(Lines(ListId::kList1), expected);
  EXPECT_EQ(Lines(ListId::kList4).size(), 40u);
  // No catalog share was made, so the copy fails, but the local log must remain.
  EXPECT_TRUE(std::filesystem::exists(LogPath())) << "the copy fails silently, the log stays";
  EXPECT_TRUE(run.completed());
  EXPECT_FALSE(run.Passed());
}

TEST_F(RunSequenceTest, UnreachableShareIsReportedByBothStartUps) {
  // "nohost" names a share the fixture never creates.
  WriteConfiguration("nohost");
  RunSequence run;
  run.Start();

  const LineList expected =
      Concat({Banner(), Configuration("nohost"), Unreachable("nohost"), Started(),
              Unreachable("nohost"), TestingLines(), CouldNotOpen(), Closing("", "nohost")});
  EXPECT_EQ(Lines(ListId::kList1), expected);
  EXPECT_TRUE(run.completed());
  EXPECT_TRUE(std::filesystem::exists(LogPath()));
}

// Errors that escape a step end the run there: no closing lines, no environment, no log.
TEST_F(RunSequenceTest, StartUpFailureOfTheOwnInstanceEndsTheRun) {
  struct Case {
    const char* name;
    bool ttymap;
    bool links_unreadable;
    LineList tail;
  };
  const Case cases[] = {
      {"missing terminal map",
       false,
       false,
       {"    looking for \\\\host1\\KELDLNK\\ttymap", "    ttymap not found"}},
      {"unreadable links file", true, true, {"    setting cLinks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TearDown and SetUp give each case a fresh fixture, since all cases share one test.
    TearDown();
    SetUp();
    WriteConfiguration();
    if (c.ttymap) host().WriteTtymap({"PC01 12,4"});
    if (c.links_unreadable) {
      // A directory where the links file belongs makes the file present but unreadable.
      std::filesystem::create_directories(share_root_ / "host1" / "KELDLNK" / "LINKSFILE");
    }
    RunSequence run;
    try {
      run.Start();
      ADD_FAILURE() << "the run should have ended with an error";
    } catch (const BBError& error) {
      // The unreadable-links case does not check the error number.
      if (!c.links_unreadable) {
        EXPECT_EQ(error.number(), kErrObjectNotSet);
      }
    }
    EXPECT_FALSE(run.completed());
    const LineList& list1 = Lines(ListId::kList1);
    ASSERT_GE(list1.size(), c.tail.size());
    // The last lines written must be those of the failing step, showing the run ended right there.
    EXPECT_EQ(LineList(list1.end() - static_cast<std::ptrdiff_t>(c.tail.size()), list1.end()),
              c.tail);
    EXPECT_TRUE(Lines(ListId::kList4).empty());
    EXPECT_EQ(run.lblOS(), "");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
  }
}

TEST_F(RunSequenceTest, TwoStartsAppendAndTheLogHoldsBothRuns) {
  WriteConfiguration();
  host().WriteTtymap({"PC01 12,4"});
  host().WriteLinksFile({{":D1:VENDL", "D1:FILE14"}});
  host().MakeCatalogShare();
  RunSequence run;
  run.Start();
  // Copied because the next Start appends to the same list.
  const LineList first = Lines(ListId::kList1);
  run.Start();

  EXPECT_EQ(Lines(ListId::kList1), Concat({first, first}));
  // Four entries: two start-ups in each of two starts.
  EXPECT_EQ(Lines(ListId::kList2), LineList(4, "    :D1:VENDL\tD1:FILE14"))
      << "two start-ups a run";
  EXPECT_EQ(Lines(ListId::kList4), Concat({Environment40(), Environment40()}));
  const std::string log = Slurp(LogPath());
  EXPECT_EQ(log.substr(log.find("\r\n") + 2),
            LogBody(Concat({first, first}), Concat({Environment40(), Environment40()})));
  // Searching from position 1 skips the header at 0; the second run appends without writing
  // another.
  EXPECT_EQ(log.find("Orvane Brimvale", 1), std::string::npos) << "one header only";
}

// The log cannot be created: the run ends after the environment and lblOS, with no log and the
// own instance still held. The next run must not lose its tables to that instance's release.
TEST_F(RunSequenceTest, LogThatCannotBeCreatedEndsTheRunAndTheNextRunRecovers) {
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  ::setenv("OS", "Linux", 1);
  std::filesystem::create_directories(LogPath());  // a directory where the log goes
  RunSequence run;
  EXPECT_THROW(run.Start(), BBError);
  EXPECT_FALSE(run.completed());
  // lblOS is set before the log write is attempted.
  EXPECT_EQ(run.lblOS(), "OS is Linux");
  EXPECT_EQ(Lines(ListId::kList4).size(), 40u);
  EXPECT_EQ(Lines(ListId::kList1).back(), "System.KELDLNK=\\\\host1\\KELDLNK\\D1");

  // Removing the directory lets the second Start create the log.
  std::filesystem::remove(LogPath());
  const size_t before = Lines(ListId::kList1).size();
  run.Start();
  EXPECT_TRUE(run.completed());
  const LineList& list1 = Lines(ListId::kList1);
  const LineList second(list1.begin() + static_cast<std::ptrdiff_t>(before), list1.end());
  const auto test_start = std::find(second.begin(), second.end(), "     Testing lines...");
  ASSERT_NE(test_start, second.end());
  // The line after "Testing lines..." must be the linetest start, showing the failed run's
  // still-held instance did not release the tables the new run uses.
  EXPECT_EQ(*(test_start + 1), "      linetest start") << "LINEL opened through live tables";
  EXPECT_TRUE(std::filesystem::is_regular_file(LogPath()));
}

TEST_F(RunSequenceTest, LogClosesWhateverHoldsFileNumberOne) {
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  RunSequence run;
  run.Start();
  // The log closes whatever file number 1 holds, and records that number in its body.
  EXPECT_FALSE(Process().files.IsOpen(1));
  EXPECT_NE(Slurp(LogPath()).find("        openfile.vbfilenumber=1\r\n"), std::string::npos);
}

// A stop asked for during a step (the window closed while running) ends the run once that step
// returns: no later step runs, no log is written, and nothing is reported as an error.
TEST_F(RunSequenceTest, StopRequestedDuringAStepEndsTheRunAfterIt) {
  WriteHost({{1, 12, "A", "ACME TOOLS"}});
  RunSequence run;
  // The observer sees each line as it is written; the stop is asked for partway through the
  // configuration step, which still runs to its end.
  sink_.SetObserver([&run](ListId list, const std::string& line) {
    if (list == ListId::kList1 && line == "  Init ZarInfo Class") run.RequestStop();
  });
  run.Start();
  // Cleared so the captured reference to run is not used after this point.
  sink_.SetObserver(nullptr);

  EXPECT_TRUE(run.stopped());
  EXPECT_FALSE(run.completed());
  EXPECT_FALSE(run.failure());
  EXPECT_EQ(Lines(ListId::kList1), Concat({Banner(), Configuration(), Startup(), Started()}))
      << "the configuration step ran to its end, nothing after it";
  EXPECT_TRUE(Lines(ListId::kList4).empty());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));

  // A new Start clears the stop and runs every step.
  run.Start();
  EXPECT_TRUE(run.Passed()) << "the next Start runs in full";
}

class FewVariablesPlatform : public testing::TestPlatform {
 public:
  // Only indices up to 3 give a variable; the run reads from 1, so it sees V1 to V3 and then empty
  // strings.
  std::string EnvironmentString(int32_t index) override {
    return index <= 3 ? "V" + std::to_string(index) + "=x" : std::string();
  }
  std::string Environment(const std::string& name) override {
    // TEMP passes through so the log stays in the fixture's folder; OS comes back empty, giving
    // "OS is ".
    return name == "TEMP" ? TestPlatform::Environment(name) : std::string();
  }
};

TEST_F(RunSequenceTest, FewerThanFortyVariablesStillGiveFortyLines) {
  FewVariablesPlatform few;
  Process().platform = &few;
  RunSequence run;
  run.Start();
  LineList expected = {"V1=x", "V2=x", "V3=x"};
  // resize pads with empty strings, which are the lines the run must still write up to forty.
  expected.resize(40);
  EXPECT_EQ(Lines(ListId::kList4), expected);
  EXPECT_EQ(run.lblOS(), "OS is ");
}

}  // namespace
}  // namespace brimvale
