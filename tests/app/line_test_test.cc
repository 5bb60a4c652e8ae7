#include "app/line_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "app/headless_runner.h"
#include "app/run_sequence.h"
#include "state/process_state.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;
using testing::LineList;
using testing::TestLine;

std::string Padded(const std::string& text, size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

class LineTestTest : public AppTest {};

// Every List1 line in order, List2, List3, 40 List4 lines and the log byte for byte (but for the
// header's date and time). Records that are deleted, negative or numbered 1000 and above are read
// but not listed; 40000 does not overflow a 16-bit number on the way.
TEST_F(LineTestTest, GoodRun) {
  WriteHost({{1, 3, "HTL", "HAND TOOLS"},
             {0, 5, "DEL", "DELETED LINE"},
             {-2, 6, "NEG", "NEVER USED"},
             {1, 1000, "BIG", "LINE 1000"},
             {1, 40000, "HUG", "LINE 40000"},
             {1, 999, "ZZZ", "LAST"},
             {1, 12, "A", "ACME TOOLS"}});
  RunSequence run;
  run.Start();

  ASSERT_TRUE(run.completed());
  EXPECT_TRUE(run.Passed());
  const LineList list1 = Concat({Banner(), Configuration(), Startup(), Started(), Startup(),
                                 TestingLines(), LinelDetails(7), Closing("PC01", "host1")});
  EXPECT_EQ(Lines(ListId::kList1), list1);
  EXPECT_EQ(Lines(ListId::kList2),
            (LineList{"    :D1:LINEL\tD1:FILE12", "    :D1:ELINEL\tD1:FILE12",
                      "    :D1:LINEL\tD1:FILE12", "    :D1:ELINEL\tD1:FILE12"}));
  EXPECT_EQ(Lines(ListId::kList3), (LineList{"     3\tHTL\t" + Padded("HAND TOOLS", 30) + "\t1",
                                             "     999\tZZZ\t" + Padded("LAST", 30) + "\t6",
                                             "     12\tA  \t" + Padded("ACME TOOLS", 30) + "\t7"}));
  EXPECT_EQ(Lines(ListId::kList4), Environment40());
  EXPECT_EQ(run.line_test_outcome().found, 3);

  const std::string log = Slurp(LogPath());
  const size_t header_end = log.find("\r\n");
  ASSERT_NE(header_end, std::string::npos);
  EXPECT_TRUE(std::regex_match(log.substr(0, header_end),
                               std::regex("Orvane Brimvale     \\S.*\\S   \\S.*\\S")));
  EXPECT_EQ(log.substr(header_end + 2), LogBody(list1, Environment40()));
  EXPECT_EQ(Slurp(CatalogCopy()), log);
}

// The walk tells the progress hook where it is, from none read to all; the headless mode shows it
// on a terminal only, on one line it clears again, and prints everything else as without one.
TEST_F(LineTestTest, ProgressGoesToTheHookAndToATerminalOnly) {
  WriteHost({{1, 3, "HTL", "HAND TOOLS"}, {0, 5, "DEL", "DELETED LINE"}, {1, 12, "A", "ACME"}});
  std::vector<std::pair<int32_t, int32_t>> calls;
  Process().line_test_progress = [&calls](int32_t read, int32_t last) {
    calls.emplace_back(read, last);
  };
  RunSequence run;
  run.Start();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), std::make_pair(0, 3));
  EXPECT_EQ(calls.back(), std::make_pair(3, 3));
  EXPECT_EQ(Lines(ListId::kList3).size(), 2u);
  Process().line_test_progress = nullptr;

  std::ostringstream plain_out;
  std::ostringstream plain_err;
  EXPECT_EQ(RunHeadless(false, plain_out, plain_err), 0);
  std::ostringstream out;
  std::ostringstream err;
  std::ostringstream terminal;
  EXPECT_EQ(RunHeadless(false, out, err, &terminal), 0);
  EXPECT_EQ(out.str(), plain_out.str());
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(terminal.str().find("\r\033[K     line test: 0 of 3 records read"), std::string::npos)
      << terminal.str();
  EXPECT_NE(terminal.str().find("line test: 3 of 3 records read"), std::string::npos);
  EXPECT_TRUE(terminal.str().ends_with("records read\r\033[K")) << terminal.str();
  EXPECT_FALSE(Process().line_test_progress) << "the headless mode puts the hook back";
}

TEST_F(LineTestTest, EmptyLinelFindsNoLines) {
  WriteHost({});
  RunSequence run;
  run.Start();
  EXPECT_EQ(Lines(ListId::kList1), Concat({Banner(),
                                           Configuration(),
                                           Startup(),
                                           Started(),
                                           Startup(),
                                           TestingLines(),
                                           LinelDetails(0),
                                           {"     Can NOT find any lines... "},
                                           Closing("PC01", "host1")}));
  EXPECT_TRUE(Lines(ListId::kList3).empty());
  EXPECT_EQ(run.message(), "Can NOT find any lines... ");
  EXPECT_TRUE(run.completed());
  EXPECT_FALSE(run.Passed());
}

// LINEL's directory entry is found but its data file is missing: the file's details come from
// the entry and are listed; the error arises where the data file is first needed, at its path.
TEST_F(LineTestTest, FileDetailsAreListedBeforeTheMissingDataFileIsNeeded) {
  WriteHost({{1, 3, "HTL", "HAND TOOLS"}, {1, 4, "PTL", "POWER TOOLS"}});
  std::filesystem::remove(share_root_ / "host1" / "KELDLNK" / "D1" / "FILEDB");
  RunSequence run;
  run.Start();
  const LineList details = LinelDetails(2);
  EXPECT_EQ(Lines(ListId::kList1),
            Concat({Banner(),
                    Configuration(),
                    Startup(),
                    Started(),
                    Startup(),
                    TestingLines(),
                    LineList(details.begin(), details.begin() + 5),
                    {ErrorEntry(91, 90, "Object variable or With block variable not set")},
                    Closing("PC01", "host1")}));
  EXPECT_TRUE(run.completed());
  EXPECT_FALSE(run.Passed());
}

// ELINEL ends before LINEL: reading record 2 fails inside clsLines.Read. The walk ends there, the
// first line stays listed, the run goes on and the log holds the entry as three lines.
TEST_F(LineTestTest, ErrorInsideTheWalkIsReportedWithItsStepAndTheRunGoesOn) {
  WriteHost({{1, 3, "HTL", "HAND TOOLS"}, {1, 4, "PTL", "POWER TOOLS"}, {1, 5, "FST", "NUTS"}},
            /*elinel_last=*/1);

  RunSequence run;
  run.Start();
  const std::string entry =
      ErrorEntry(81, 160, "Illegal Record Number for File: ELINEL and Record:  2");
  const LineList& list1 = Lines(ListId::kList1);
  EXPECT_NE(std::find(list1.begin(), list1.end(), entry), list1.end());
  EXPECT_EQ(Lines(ListId::kList3), (LineList{"     3\tHTL\t" + Padded("HAND TOOLS", 30) + "\t1"}));
  EXPECT_TRUE(run.completed());
  EXPECT_FALSE(run.Passed());
  EXPECT_TRUE(run.line_test_outcome().error_reported);
  EXPECT_NE(Slurp(LogPath()).find("\r\n     Error occured at line :160\r\n"), std::string::npos);
}

}  // namespace
}  // namespace brimvale
