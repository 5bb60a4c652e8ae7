#ifndef BRIMVALE_PLATFORM_SMB_SMB_SHARE_BACKEND_H_
#define BRIMVALE_PLATFORM_SMB_SMB_SHARE_BACKEND_H_

// Share paths reached directly over SMB with the Samba client library, with no mount and no root
// rights: "\\server\share\rest" is smb://server/share/rest. The server name may carry a port
// ("server:port"); see smb_settings.h for the port, timeout and credentials the environment gives.
// Built only when the library is available (BRIMVALE_HAVE_SMB).
//
// Connections. One library context per server and settings, made on first use and kept for the
// backend's lifetime; files opened through it keep it alive. The settings are read from the
// environment at each call, so changed credentials get a context of their own.
//
// Failures. A server or share that does not answer, or a file that does not exist, is missing:
// Stat and VolumeName give nothing, OpenText gives nullptr, Open and CopyFromLocal raise 53 (76
// when the file's folder does not exist on a share that answers). A file or share that grants
// only reading raises 70 when opened in a writing mode. A
// refused login or share raises 70 with the user (never the password) in the description; a
// connection lost during a transfer raises 57. A server that accepts and then stays silent is
// given up after the timeout.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/share_backend.h"
#include "platform/smb/smb_settings.h"

namespace brimvale {

class SmbConnection;

class SmbShareBackend : public ShareBackend {
 public:
  // With settings, those are used for every server; without, the environment's at each call.
  explicit SmbShareBackend(std::optional<SmbSettings> settings = std::nullopt);
  ~SmbShareBackend() override;

  SmbShareBackend(const SmbShareBackend&) = delete;
  SmbShareBackend& operator=(const SmbShareBackend&) = delete;

  // Directories report hidden and system as false: the library folds those bits into the mode of
  // a directory where they cannot be told apart.
  std::optional<FileAttributes> Stat(const std::string& unc) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& unc, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& unc) override;
  std::vector<std::string> List(const std::string& unc) override;
  // The share's name when its root answers as a directory. The library cannot read a share's
  // volume label, so the name stands in for it (a server's default label is the share name).
  std::optional<std::string> VolumeName(const std::string& unc_root) override;
  // Writes a temporary file beside the target and renames it over the target, so a copy that
  // fails while writing leaves the old target intact.
  void CopyFromLocal(const std::string& local, const std::string& unc) override;

  // For a diagnosis, which must tell a refused logon from a missing share or a silent server: the
  // errno a status query of unc ends with (EACCES for a refused credentials file), 0 when it
  // answers.
  int StatErrno(const std::string& unc);
  // Whether a file may be created at unc: creates it empty under that name, which must be new,
  // and removes it again. 0 when both worked, else the errno of the step that failed (EEXIST
  // when the name is taken: nothing is then touched).
  int CreateAndRemove(const std::string& unc);

  // How many server contexts were made so far (one per server and settings).
  size_t ConnectionCount() const { return connections_.size(); }

 private:
  struct Target;
  // The context and URL of a share path; nothing when the path is refused.
  std::optional<Target> Resolve(const std::string& unc);
  // Open with open(2) flags; raises as Open does, with source. With O_EXCL, a name that is taken
  // gives nullptr instead. Without status, the file's status is not asked (one request less):
  // it then has none.
  std::unique_ptr<RandomAccessFile> OpenWith(const std::string& unc, int flags, const char* source,
                                             bool status = true);

  std::optional<SmbSettings> fixed_settings_;
  SmbSettingsSource environment_;
  std::vector<std::shared_ptr<SmbConnection>> connections_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_SMB_SMB_SHARE_BACKEND_H_
