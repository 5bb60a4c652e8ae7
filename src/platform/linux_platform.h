#ifndef BRIMVALE_PLATFORM_LINUX_PLATFORM_H_
#define BRIMVALE_PLATFORM_LINUX_PLATFORM_H_

// The platform of this build. Local paths go to the local file system; share paths go to a
// ShareBackend, by default the local mapping below a share root (see local_share_backend.h:
// BRIMVALE_SHARE_ROOT, or a root set by the program). While the local mapping has no root, share
// paths go to the unmapped-share backend when one is set: the process's default platform sets the
// direct SMB client there when the build has it (smb_share_backend.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/default_platform.h"
#include "platform/local_share_backend.h"
#include "platform/platform.h"
#include "platform/share_backend.h"

namespace brimvale {

class LinuxPlatform : public Platform {
 public:
  LinuxPlatform();

  // Share root of the local mapping; wins over BRIMVALE_SHARE_ROOT. Nothing goes back to the
  // variable. Has no effect once another backend was set.
  void SetShareRoot(std::optional<std::string> root);
  // Replaces the share backend (a direct SMB client, a fault-injecting wrapper).
  void SetShareBackend(std::unique_ptr<ShareBackend> backend);
  // The backend for share paths while the local mapping has no root (nullptr: none; such paths
  // are then unreachable). Not used once another backend was set with SetShareBackend.
  void SetUnmappedShareBackend(std::unique_ptr<ShareBackend> backend);
  // Where critical messages go; an empty hook restores the default, a line on stderr.
  void SetCriticalMessageHook(CriticalMessageHook hook);

  // TEMP, else TMPDIR, else /tmp; always ending in '/'.
  std::string TempPath() override;
  // Identity: this file system has no short names.
  std::string LongPathForm(const std::string& path) override;
  // Hidden: a name beginning with '.'. Directories are reported (with directory set).
  std::optional<FileAttributes> Stat(const std::string& path) override;
  std::vector<std::string> ListDirectory(const std::string& path) override;
  std::string ReadIniString(const std::string& file, const std::string& section,
                            const std::string& key) override;
  std::string ComputerName() override;
  int32_t HostAddress(const std::string& name) override;
  std::string EnvironmentString(int32_t index) override;
  std::string Environment(const std::string& name) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& path) override;
  // Local to local and local to share replace the target only once the copy is complete.
  void CopyFile(const std::string& from, const std::string& to) override;
  std::optional<std::string> VolumeName(const std::string& root) override;
  void CriticalMessage(const std::string& text, const std::string& title) override;

 private:
  // The backend for a share path now: the unmapped-share backend while the local mapping is in
  // force without a root, else backend_.
  ShareBackend& Backend();

  LocalShareBackend* local_backend_;  // owned by backend_ while it is the backend; else null
  std::unique_ptr<ShareBackend> backend_;
  std::unique_ptr<ShareBackend> unmapped_backend_;
  CriticalMessageHook hook_;
};

// The default platform (default_platform.h) as what it is here. Share paths without a share root
// go over SMB when the build has the SMB client (BRIMVALE_HAVE_SMB).
LinuxPlatform& DefaultLinuxPlatform();

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_LINUX_PLATFORM_H_
