#include "platform/process_environment.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <stdlib.h>

#include "platform/cp1252.h"
#else
#include <stdlib.h>
#endif

namespace brimvale {

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& text) {
  const std::u16string wide = Cp1252ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  // The narrow argv went through the process's code page; the wide command line did not.
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) {
    const std::wstring arg = wide[i];
    args.push_back(Utf16ToCp1252(std::u16string(arg.begin(), arg.end())));
  }
  ::LocalFree(wide);
  return args;
}

void SetProcessVariable(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = Wide(name);
  const std::wstring wide_value = value ? Wide(*value) : std::wstring();
  ::SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
  // The C library keeps a copy of its own; "NAME=" removes the variable there.
  ::_wputenv((wide_name + L"=" + wide_value).c_str());
}

std::vector<std::string> TemporaryDirectoryVariables() { return {"TEMP", "TMP"}; }

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void SetProcessVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::vector<std::string> TemporaryDirectoryVariables() { return {"TEMP"}; }

#endif

}  // namespace brimvale
