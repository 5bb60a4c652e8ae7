#ifndef BRIMVALE_PLATFORM_DEFAULT_PLATFORM_H_
#define BRIMVALE_PLATFORM_DEFAULT_PLATFORM_H_

// The platform of the process, whichever operating system the build is for (linux_platform.h,
// windows_platform.h), and the two settings every program makes on it.

#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace brimvale {

// Receives critical messages (text, title).
using CriticalMessageHook = std::function<void(const std::string&, const std::string&)>;

// The platform of the process. Lives for the whole process.
Platform& DefaultPlatform();

// The share root a program option names (wins over BRIMVALE_SHARE_ROOT; nothing goes back to the
// variable), and where the default platform's critical messages go (the window shows a dialog,
// tests record them; an empty hook restores a line on stderr).
void SetShareRoot(std::optional<std::string> root);
void SetCriticalMessageHook(CriticalMessageHook hook);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_DEFAULT_PLATFORM_H_
