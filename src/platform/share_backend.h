#ifndef BRIMVALE_PLATFORM_SHARE_BACKEND_H_
#define BRIMVALE_PLATFORM_SHARE_BACKEND_H_

// How the platform reaches share paths "\\server\share\rest". The platform hands every share path
// to one backend; local paths never come here. A backend treats a path it cannot or will not reach
// (no mapping, an empty server or share name, a "." or ".." component, a NUL byte) as missing.
// Errors name the path in its UNC form.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace brimvale {

class ShareBackend {
 public:
  virtual ~ShareBackend() = default;

  // Attributes of a file or directory; nothing when it is missing or unreachable.
  virtual std::optional<FileAttributes> Stat(const std::string& unc) = 0;

  // Opens a file as Platform::Open does; raises (source "Open") 53 for an unreachable path.
  virtual std::unique_ptr<RandomAccessFile> Open(const std::string& unc, OpenMode mode) = 0;

  // Opens a text file for reading; nullptr when it cannot be opened.
  virtual std::unique_ptr<TextReader> OpenText(const std::string& unc) = 0;

  // Entry names of a directory; empty when it cannot be listed.
  virtual std::vector<std::string> List(const std::string& unc) = 0;

  // The share's volume name when its root answers; nothing otherwise. By default the root answers
  // when Stat finds it a directory, and its volume name is the share's name (a file server's
  // default label; a backend that can read the real label overrides this).
  virtual std::optional<std::string> VolumeName(const std::string& unc_root);

  // Copies a local file onto a share file, replacing it. Raises (source "FileCopy").
  virtual void CopyFromLocal(const std::string& local, const std::string& unc) = 0;
};

// The name of a copy's temporary file beside the target name: name.copy followed by random hex
// digits, so that nobody can plant something under it in advance. A copy creates it exclusively
// and takes another name when it is taken.
std::string CopyTemporaryName(const std::string& name);

// Copies a file from a share by reading it through platform's files and rewriting the target in
// place (for a platform whose backend has no copy of its own from a share). Raises (source
// "FileCopy") with the error of the open, read or write that failed.
void CopyThroughFiles(Platform& platform, const std::string& from, const std::string& to);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_SHARE_BACKEND_H_
