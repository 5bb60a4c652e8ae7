#ifndef BRIMVALE_PLATFORM_PROCESS_ENVIRONMENT_H_
#define BRIMVALE_PLATFORM_PROCESS_ENVIRONMENT_H_

// What a program is given: its arguments and its environment, in the platform's text form
// (Windows-1252 on Windows, read from and written to the wide-character process data; the bytes
// as they are on POSIX).

#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// The arguments after the program's name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Sets a variable of the process's environment, or removes it when value is nothing, so that both
// the platform (Platform::Environment) and the C library (getenv) see the change.
void SetProcessVariable(const std::string& name, const std::optional<std::string>& value);

// The variables that name the temporary folder: "TEMP", and on Windows also "TMP", which the
// system's temporary path (GetTempPathW) reads first.
std::vector<std::string> TemporaryDirectoryVariables();

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_PROCESS_ENVIRONMENT_H_
