#ifndef BRIMVALE_PLATFORM_POSIX_POSIX_PLATFORM_H_
#define BRIMVALE_PLATFORM_POSIX_POSIX_PLATFORM_H_

// The local system on POSIX: local files, the environment, this computer's name and addresses,
// critical messages on stderr. It knows nothing of share paths: LinuxPlatform hands those to a
// share backend before they get here, and a share path that reaches this class anyway is a local
// name like any other.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace brimvale {

class PosixPlatform : public Platform {
 public:
  // Where critical messages go; an empty hook restores the default, a line on stderr.
  void SetCriticalMessageHook(CriticalMessageHook hook) { hook_ = std::move(hook); }

  // TEMP; where it is unset, $XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale, made (mode 0700)
  // when missing: never a folder shared with other users. Always ending in '/'.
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
  // Replaces the target only once the copy is complete.
  void CopyFile(const std::string& from, const std::string& to) override;
  // Nothing: a local folder has no share volume.
  std::optional<std::string> VolumeName(const std::string& root) override;
  // The file, and the folder it is in, must belong to this user or to root and must not be
  // writable by group or others (a folder that others may write needs its sticky bit, and then
  // the file must be this user's own).
  std::string UntrustedReason(const std::string& path) override;
  void CriticalMessage(const std::string& text, const std::string& title) override;

 private:
  CriticalMessageHook hook_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_POSIX_POSIX_PLATFORM_H_
