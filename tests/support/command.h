#ifndef BRIMVALE_TESTS_SUPPORT_COMMAND_H_
#define BRIMVALE_TESTS_SUPPORT_COMMAND_H_

// Runs a shell command the way a user's script would and keeps what it printed and how it ended.

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string>

namespace brimvale::testing {

struct CommandResult {
  std::string out;
  std::string err;  // only when an error file was given
  int status = -1;  // the exit status; -1 when the command did not exit by itself
  int signal = 0;   // the signal that ended it, if one did
};

// Runs command with sh; with err_file, standard error goes there and is read back.
inline CommandResult RunCommand(std::string command, const std::string& err_file = "") {
  if (!err_file.empty()) command += " 2>'" + err_file + "'";
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = ::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (!err_file.empty()) {
    std::ifstream err(err_file, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  }
  return result;
}

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_COMMAND_H_
