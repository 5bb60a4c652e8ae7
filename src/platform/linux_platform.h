#ifndef BRIMVALE_PLATFORM_LINUX_PLATFORM_H_
#define BRIMVALE_PLATFORM_LINUX_PLATFORM_H_

#include "platform/platform.h"

namespace brimvale {

// The platform of this build: local files, with share paths mapped below the directory named by
// BRIMVALE_SHARE_ROOT. Lives for the whole process.
Platform& DefaultPlatform();

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_LINUX_PLATFORM_H_
