#ifndef BRIMVALE_TESTS_TOOLS_BBTOOL_FIXTURE_H_
#define BRIMVALE_TESTS_TOOLS_BBTOOL_FIXTURE_H_

// A fixture that runs the built bbtool as a program against a host built in code: the LINE
// files and COMODI of the lines fixture, and a catalog configuration in TEMP.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "codec/dates.h"
#include "codec/text_helpers.h"
#include "hostbuilder/host_builder.h"
#include "lines/lines_fixture.h"
#include "state/process_state.h"
#include "support/command.h"

extern char** environ;

namespace brimvale::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// bbtool runs as a program of its own: the host is on disk, where it can reach it.
class BbtoolTest : public LinesTest {
 protected:
  BbtoolTest() : LinesTest(Shares::kOnDisk) {}

  void SetUp() override {
    LinesTest::SetUp();
    hostbuilder::WriteCatalogIni(temp_dir_, {{"Server", "host1"},
                                             {"DataShare", "KELDLNK"},
                                             {"CatalogShare", "CATCON"},
                                             {"Directory", "D1"},
                                             {"TerminalID", "7"}});
  }

  // Runs bbtool with args; prefix goes before the program (environment changes).
  RunResult Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + Quote(BBTOOL_PATH);
    for (const std::string& arg : args) command += " " + Quote(arg);
    const CommandResult ran = RunCommand(command, (base_ / "stderr.txt").string());
    return {ran.status, ran.out, ran.err};
  }

  // Runs bbtool with args and its standard output on fd (stderr still captured).
  RunResult RunWithStdout(const std::vector<std::string>& args, int fd) {
    const std::string err_path = (base_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> words = {BBTOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    RunResult result;
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, BBTOOL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
  }

  // Every file and directory below the share root and TEMP, by path, with the bytes of files.
  std::map<std::string, std::string> Snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const fs::path& top : {share_root_, temp_dir_}) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        std::string bytes = "(directory)";
        if (!entry.is_directory()) {
          std::ifstream in(entry.path(), std::ios::binary);
          bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        tree[entry.path().string()] = bytes;
      }
    }
    return tree;
  }

  // Line 12 with host text that needs decoding and escaping, line 5, a deleted record and a
  // line above the limit; COMODI keys for both lines.
  void WriteSampleHost() {
    std::string twelve = LineRecord(12);
    std::string alpha = "A/1";
    std::string name = "ACME TOOLS, INC.";
    twelve.replace(4, 2, Crm(alpha, kDefaultCodeAlphabet));
    std::string packed_name = Crm(name, kDefaultCodeAlphabet);
    packed_name.resize(20, '\0');
    twelve.replace(6, 20, packed_name);
    twelve[26] = 'Y';
    twelve[27] = 'A';
    twelve.replace(38, 6, std::string("\xE9\x80\"\\\x01 ", 6));
    // A line feed, two control bytes and text that looks like an escape.
    twelve.replace(44, 6, std::string("\n\x7F\x81\\x1", 6));
    twelve[120] = '\x90';         // Taxable: unassigned in Windows-1252
    Pack("L", twelve, 123, 75);   // Cost_of_Mdse 1.23
    Pack("L", twelve, -250, 87);  // MTD_Sales -2.50
    Pack("J", twelve, -7, 53);
    twelve[123] = 'Y';
    twelve[141] = 'R';
    PackDate("J", twelve, 205, DateTime(2026, 12, 5));
    std::string five = LineRecord(5);
    five[27] = 'C';
    WriteHost({{1, twelve}, {2, LineRecord(2000)}, {4, five}}, {3},
              {ComodiKey(12, 'A'), ComodiKey(12, 'B'), ComodiKey(5, 'C'), ComodiKey(5, 'D')});
  }
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_TOOLS_BBTOOL_FIXTURE_H_
