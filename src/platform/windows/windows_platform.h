#ifndef BRIMVALE_PLATFORM_WINDOWS_WINDOWS_PLATFORM_H_
#define BRIMVALE_PLATFORM_WINDOWS_WINDOWS_PLATFORM_H_

// The platform of the Windows build, over the wide-character Win32 calls. Text crosses the
// boundary in Windows-1252, the host's code page, converted to and from UTF-16 by the project's
// own converter (platform/cp1252.h), never through the process's code page.
//
// Share paths "\\server\share\rest" go to the system unchanged: Windows reaches the share with
// its own SMB client and the user's logon. With a share root (SetShareRoot, else the variable
// BRIMVALE_SHARE_ROOT read at each call) they map below it instead: "\\server\share\rest" is
// ROOT\server\share\rest. Either way a share path is only used when every name in it is a plain
// Windows name (windows_names.h); any other is unreachable, as on Linux: missing for Stat, and
// open and copy raise 53 "File not found".

#include <optional>
#include <string>

#include "platform/platform.h"

namespace brimvale {

class WindowsPlatform : public Platform {
 public:
  // An explicit root wins over BRIMVALE_SHARE_ROOT; nothing (or "") goes back to the variable.
  void SetShareRoot(std::optional<std::string> root) { root_ = std::move(root); }
  // The root in force; "" when share paths go to the system.
  std::string ShareRoot();
  void SetCriticalMessageHook(CriticalMessageHook hook) { hook_ = std::move(hook); }

  // TEMP, else GetTempPathW (which prefers TMP), ending in a backslash; a path the code page
  // cannot hold is given in its short (8.3) form.
  std::string TempPath() override;
  // GetLongPathNameW; the path itself when that fails or the long form does not fit the code page.
  std::string LongPathForm(const std::string& path) override;
  // FindFirstFileW: attributes as a directory search reports them.
  std::optional<FileAttributes> Stat(const std::string& path) override;
  std::vector<std::string> ListDirectory(const std::string& path) override;
  std::string ReadIniString(const std::string& file, const std::string& section,
                            const std::string& key) override;
  // GetComputerNameW.
  std::string ComputerName() override;
  // WinSock (started once with version 257, its outcome unchecked), then a dotted address or the
  // first IPv4 address of the name.
  int32_t HostAddress(const std::string& name) override;
  // The process's environment block in its order; entries whose name begins with '=' (the current
  // folder of each drive that Windows keeps there) are no variables and are left out.
  std::string EnvironmentString(int32_t index) override;
  std::string Environment(const std::string& name) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& path) override;
  void CopyFile(const std::string& from, const std::string& to) override;
  // GetVolumeInformationW on the share root (through a handle where the call refuses the root);
  // below a share root, the share's name when its folder exists.
  std::optional<std::string> VolumeName(const std::string& root) override;
  // The hook, else a line on stderr: a program without a window never blocks on a dialog. The
  // window sets a hook that shows MessageBoxW (ShowMessageBox).
  // "": the configuration's folder is the user's own (TEMP under the user's profile), guarded by
  // the system's access lists.
  std::string UntrustedReason(const std::string&) override { return std::string(); }
  void CriticalMessage(const std::string& text, const std::string& title) override;

  // The Windows path a share path is used as: unchanged, or below the share root; nothing when
  // the path is refused, and below a share root when links or junctions lead it out of its share's
  // folder (root\server\share, which may itself be a link), or it is a link that leads nowhere.
  // Checked at each call, so a host that swaps a folder for a link between this check and the
  // open is not covered.
  std::optional<std::string> SharePathOnSystem(const std::string& unc);

 private:
  // SharePathOnSystem for an open or a copy; raises (with source) for a refused path: 76 below a
  // share root for a folder missing inside a share that is there, else 53.
  std::string ReachableSharePath(const std::string& unc, const char* source);

  std::optional<std::string> root_;
  CriticalMessageHook hook_;
};

// A modal critical message box with an OK button, owned by window (an HWND; null for none).
void ShowMessageBox(void* window, const std::string& text, const std::string& title);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_WINDOWS_WINDOWS_PLATFORM_H_
