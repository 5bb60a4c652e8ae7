#ifndef BRIMVALE_STATE_DEFAULT_PLATFORM_H_
#define BRIMVALE_STATE_DEFAULT_PLATFORM_H_

// The platform of the process, whichever operating system the build is for, and the two settings
// every program makes on it. On Linux it is the local system with share paths routed below a share
// root, or over the direct SMB client when no root is set and the build has it
// (platform/posix/linux_platform.h); on Windows, the Win32 platform
// (platform/windows/windows_platform.h).

#include <optional>
#include <string>

#include "platform/platform.h"

namespace brimvale {

// The platform of the process. Lives for the whole process.
Platform& DefaultPlatform();

// The share root a program option names (wins over BRIMVALE_SHARE_ROOT; nothing goes back to the
// variable), and where the default platform's critical messages go (the window shows a dialog,
// tests record them; an empty hook restores a line on stderr).
void SetShareRoot(std::optional<std::string> root);
void SetCriticalMessageHook(CriticalMessageHook hook);

}  // namespace brimvale

#endif  // BRIMVALE_STATE_DEFAULT_PLATFORM_H_
