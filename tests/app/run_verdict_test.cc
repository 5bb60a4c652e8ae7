#include "app/run_verdict.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/run_sequence.h"
#include "platform/error.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;

class RunVerdictTest : public AppTest {
 protected:
  // Expected texts name this test's folders as {temp} and {shares}.
#ifdef _WIN32
  static constexpr const char* kPathSeparator = "\\";
#else
  static constexpr const char* kPathSeparator = "/";
#endif

  std::string Expand(std::string text) const {
    for (const auto& [name, path] :
         {std::pair<std::string, std::string>{"{temp}", temp_dir_.string()},
          {"{shares}", share_root_.string()},
          {"{rule}", kTemporaryFolderRule},
          {"{/}", kPathSeparator}}) {
      for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
        text.replace(at, name.size(), path);
      }
    }
    return text;
  }

  // Starts once and returns the verdict; an error that ends the run is kept in the run.
  std::string StartVerdict(RunSequence& run) {
    try {
      run.Start();
    } catch (const BBError&) {
    }
    return run.Verdict();
  }
};

// A completed run: passed with its count, or the first failure that List1 shows, in plain words.
TEST_F(RunVerdictTest, CompletedRunsSayWhatTheyFound) {
  const struct Case {
    const char* name;
    std::string verdict;
  } cases[] = {
      {"passed, one line", "Result: passed, 1 line listed"},
      {"no configuration",
       "Result: not passed: no catalog configuration: qVXCatalog.ini was not found in "
       "{temp}{/} ({rule})"},
      {"share not found",
       "Result: not passed: the share \\\\nohost\\KELDLNK\\ was not found (mapped to "
       "{shares}{/}nohost{/}KELDLNK)"},
      {"LINEL not in the links file",
       "Result: not passed: LINEL could not be opened (its link in the links file, its entry in "
       "a directory file or its data file is missing)"},
      {"no lines",
       "Result: not passed: LINEL holds no record in use with a line number below 1000"},
      {"line test error", "Result: not passed: the line test stopped with error 81 at line 160: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string name = c.name;
    if (name == "passed, one line") WriteHost({{1, 12, "A", "ACME TOOLS"}});
    if (name == "share not found") WriteConfiguration("nohost");
    if (name == "LINEL not in the links file") {
      WriteConfiguration();
      host().WriteTtymap({"PC01 12,4"});
      host().WriteLinksFile({{":D1:VENDL", "D1:FILE14"}});
    }
    if (name == "no lines") WriteHost({{0, 12, "A", "DELETED"}, {1, 1200, "B", "HIGH"}});
    if (name == "line test error") WriteHost({{1, 12, "A", "ACME TOOLS"}}, 0);
    RunSequence run;
    const std::string verdict = StartVerdict(run);
    const std::string expected = Expand(c.verdict);
    EXPECT_TRUE(run.completed());
    EXPECT_FALSE(run.failure());
    if (name == "line test error") {
      EXPECT_EQ(verdict.substr(0, expected.size()), expected);
      EXPECT_GT(verdict.size(), expected.size()) << "the description follows";
    } else {
      EXPECT_EQ(verdict, expected);
    }
  }
}

// Without a share root the verdict says so instead of naming a folder.
TEST_F(RunVerdictTest, ShareLocationWithoutAShareRoot) {
  EXPECT_EQ(ShareLocation("\\\\h\\KELDLNK\\ttymap"),
            Expand(" (mapped to {shares}{/}h{/}KELDLNK{/}ttymap)"));
  ::unsetenv("BRIMVALE_SHARE_ROOT");
  EXPECT_NE(ShareLocation("\\\\h\\KELDLNK\\").find("no share root is set"), std::string::npos);
}

// An error that ends the run keeps its number, source and description; the detail says what to
// change, and the verdict carries both.
TEST_F(RunVerdictTest, RunEndingErrorsCarryWhatTheUserNeedsToAct) {
  const std::string ini = "{temp}{/}qVXCatalog.ini";
  const struct Case {
    const char* name;
    int32_t number;
    std::string description;
    std::string detail;
  } cases[] = {
      {"CustomerNumber not a number", 13, "Type mismatch",
       "the key CustomerNumber in " + ini +
           " holds \"40A25\", which is not a whole number from -2147483648 to 2147483647"},
      {"CustomerNumber out of range", 6, "Overflow",
       "the key CustomerNumber in " + ini +
           " holds \"99999999999\", which is not a whole number from -2147483648 to 2147483647"},
      {"no terminal map", 91, "Object variable or With block variable not set",
       "the terminal map \\\\host1\\KELDLNK\\ttymap was not found (mapped to "
       "{shares}{/}host1{/}KELDLNK{/}ttymap)"},
      {"links file unreadable", 0, "",
       "the links file \\\\host1\\KELDLNK\\LINKSFILE could not be read (mapped to "
       "{shares}{/}host1{/}KELDLNK{/}LINKSFILE)"},
      {"log cannot be created", 0, "",
       "the log {temp}{/}Brimvale.Log could not be written; {rule} must name a folder that exists "
       "and can be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string name = c.name;
    if (name.starts_with("CustomerNumber")) {
      auto keys = hostbuilder::CatalogKeys();
      for (auto& [key, value] : keys) {
        if (key == "CustomerNumber") value = c.number == 13 ? "40A25" : "99999999999";
      }
      hostbuilder::WriteCatalogIni(temp_dir_, keys);
    } else if (name == "no terminal map") {
      WriteConfiguration();
      std::filesystem::create_directories(share_root_ / "host1" / "KELDLNK");
    } else if (name == "links file unreadable") {
      WriteConfiguration();
      host().WriteTtymap({"PC01 12,4"});
      std::filesystem::create_directories(share_root_ / "host1" / "KELDLNK" / "LINKSFILE");
    } else {
      WriteHost({{1, 12, "A", "ACME TOOLS"}});
      std::filesystem::create_directories(LogPath());
    }
    RunSequence run;
    int32_t raised = 0;
    try {
      run.Start();
    } catch (const BBError& error) {
      raised = error.number();
    }
    ASSERT_TRUE(run.failure());
    const RunError& failure = *run.failure();
    EXPECT_EQ(failure.number, raised);
    if (c.number != 0) {
      EXPECT_EQ(failure.number, c.number);
      EXPECT_EQ(failure.description, c.description) << "the description stays as it is";
    }
    EXPECT_EQ(failure.detail, Expand(c.detail));
    EXPECT_EQ(run.Verdict(), "Result: the run ended with error " + std::to_string(failure.number) +
                                 " (" + failure.description + "): " + Expand(c.detail));
  }
}

// The message a window shows: number and source, the description, then the detail when there is
// one, in paragraphs parted by the line break the window's toolkit uses.
TEST(RunErrorMessage, NumberDescriptionThenWhatToChange) {
  const struct Case {
    RunError error;
    const char* line_break;
    std::string message;
  } cases[] = {
      {{13, "Brimvale", "Type mismatch", "the key CustomerNumber in /t/qVXCatalog.ini holds \"x\""},
       "\n",
       "The test ended with error 13 (Brimvale):\n\nType mismatch\n\nthe key CustomerNumber in "
       "/t/qVXCatalog.ini holds \"x\""},
      {{91, "Brimvale", "Object variable or With block variable not set", ""},
       "\r\n",
       "The test ended with error 91 (Brimvale):\r\n\r\nObject variable or With block variable "
       "not set"},
      {{-10, "LogicalOpen", "File not Found: \"LINEL\"", "while starting the data layer"},
       "\r\n",
       "The test ended with error -10 (LogicalOpen):\r\n\r\nFile not Found: \"LINEL\"\r\n\r\n"
       "while starting the data layer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunErrorMessage(c.error, c.line_break), c.message);
  }
  EXPECT_EQ(RunErrorMessage(cases[0].error), cases[0].message) << "a plain line break by default";
}

}  // namespace
}  // namespace brimvale
