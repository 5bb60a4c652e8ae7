#ifndef BRIMVALE_PLATFORM_POSIX_LINUX_PLATFORM_H_
#define BRIMVALE_PLATFORM_POSIX_LINUX_PLATFORM_H_

// The platform of the Linux build: the local system (PosixPlatform) wrapped by the share routing,
// so that share paths "\\server\share\rest" go to one share backend and everything else to the
// local system. Share paths go below the share root (local_share_backend.h: the root set here,
// else BRIMVALE_SHARE_ROOT read at each call); while there is no root, to the unmapped-share
// backend when one is set (the process's platform sets the direct SMB client there when the build
// has it), else nowhere: they are unreachable.

#include <memory>
#include <optional>
#include <string>

#include "platform/posix/local_share_backend.h"
#include "platform/posix/posix_platform.h"
#include "platform/share_routing_platform.h"

namespace brimvale {

class LinuxPlatform : public ShareRoutingPlatform {
 public:
  LinuxPlatform() : ShareRoutingPlatform(system_, shares_) {}

  // Share root of the local mapping; wins over BRIMVALE_SHARE_ROOT. Nothing goes back to the
  // variable.
  void SetShareRoot(std::optional<std::string> root) { shares_.mapped.SetRoot(std::move(root)); }
  // The backend for share paths while there is no share root (nullptr: none).
  void SetUnmappedShareBackend(std::unique_ptr<ShareBackend> backend) {
    shares_.unmapped = std::move(backend);
  }
  void SetCriticalMessageHook(CriticalMessageHook hook) {
    system_.SetCriticalMessageHook(std::move(hook));
  }

 private:
  // The one decision of where a share path goes, made at each call.
  struct Shares : ShareBackend {
    ShareBackend& Now() {
      return unmapped && mapped.Root().empty() ? *unmapped : static_cast<ShareBackend&>(mapped);
    }
    std::optional<FileAttributes> Stat(const std::string& unc) override { return Now().Stat(unc); }
    std::unique_ptr<RandomAccessFile> Open(const std::string& unc, OpenMode mode) override {
      return Now().Open(unc, mode);
    }
    std::unique_ptr<TextReader> OpenText(const std::string& unc) override {
      return Now().OpenText(unc);
    }
    std::vector<std::string> List(const std::string& unc) override { return Now().List(unc); }
    std::optional<std::string> VolumeName(const std::string& unc_root) override {
      return Now().VolumeName(unc_root);
    }
    void CopyFromLocal(const std::string& local, const std::string& unc) override {
      Now().CopyFromLocal(local, unc);
    }

    LocalShareBackend mapped;
    std::unique_ptr<ShareBackend> unmapped;
  };

  PosixPlatform system_;
  Shares shares_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_POSIX_LINUX_PLATFORM_H_
