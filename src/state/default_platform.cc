#include "state/default_platform.h"

#include <memory>

#if defined(_WIN32)
#include "platform/windows/windows_platform.h"
#else
#include "platform/posix/linux_platform.h"
#if BRIMVALE_HAVE_SMB
#include "platform/smb/smb_share_backend.h"
#endif
#endif

namespace brimvale {

namespace {

#if defined(_WIN32)
using SystemPlatform = WindowsPlatform;
#else
using SystemPlatform = LinuxPlatform;
#endif

SystemPlatform& System() {
  // Never destroyed: files may still be closed through it during static destruction.
  static SystemPlatform* platform = [] {
    auto* made = new SystemPlatform();
#if !defined(_WIN32) && BRIMVALE_HAVE_SMB
    // Share paths without a share root go over SMB.
    made->SetUnmappedShareBackend(std::make_unique<SmbShareBackend>());
#endif
    return made;
  }();
  return *platform;
}

}  // namespace

Platform& DefaultPlatform() { return System(); }

void SetShareRoot(std::optional<std::string> root) { System().SetShareRoot(std::move(root)); }

void SetCriticalMessageHook(CriticalMessageHook hook) {
  System().SetCriticalMessageHook(std::move(hook));
}

}  // namespace brimvale
