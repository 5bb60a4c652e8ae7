#ifndef BRIMVALE_TESTS_SUPPORT_POSIX_ENV_H_
#define BRIMVALE_TESTS_SUPPORT_POSIX_ENV_H_

// The POSIX environment calls the tests use, on Windows too: setenv and unsetenv change the
// process's environment as the platform and the C library read it (process_environment.h), and
// getpid is the C library's.

#include <stdlib.h>

#ifdef _WIN32
#include <process.h>

#include <optional>
#include <string>

#include "platform/process_environment.h"

inline int setenv(const char* name, const char* value, int /*overwrite*/) {
  brimvale::SetProcessVariable(name, std::string(value));
  return 0;
}

inline int unsetenv(const char* name) {
  brimvale::SetProcessVariable(name, std::nullopt);
  return 0;
}
#endif

#endif  // BRIMVALE_TESTS_SUPPORT_POSIX_ENV_H_
