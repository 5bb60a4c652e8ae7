#ifndef BRIMVALE_PLATFORM_POSIX_OPEN_BENEATH_H_
#define BRIMVALE_PLATFORM_POSIX_OPEN_BENEATH_H_

// Opening a path below a folder in one step, so that nothing on the host can swap a folder for a
// symbolic link between a check and the open. The kernel resolves the whole path under the rule
// that it never leaves the folder (openat2 with RESOLVE_BENEATH): links that stay below it are
// followed, links that lead out of it, absolute links and ".." that would climb out refuse the
// open. Where the kernel lacks openat2, the path is walked one name at a time without following
// any link at all: links inside the share are then refused too, which is safe.

#include <string>

#include "platform/posix/posix_file.h"

namespace brimvale {

// Opens relative ("a/b/c"; "" for the folder itself) below the folder open as base (an O_PATH or
// directory descriptor), with open(2) flags (O_CLOEXEC is added) and the mode for a file it
// creates. An invalid descriptor on failure, with errno set; a path that would lead out of the
// folder, or through a link where links are not followed, fails with ENOENT, as a missing file.
UniqueFd OpenBeneath(int base, const std::string& relative, int flags, unsigned mode = 0666);

// The walk without following links, used where openat2 is missing; visible for tests.
UniqueFd OpenBeneathByWalk(int base, const std::string& relative, int flags, unsigned mode);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_POSIX_OPEN_BENEATH_H_
