#ifndef BRIMVALE_PLATFORM_SHARE_ROUTING_PLATFORM_H_
#define BRIMVALE_PLATFORM_SHARE_ROUTING_PLATFORM_H_

// A platform that hands share paths "\\server\share\rest" to a backend of the caller's choosing
// and everything else (local files, the environment, names, message boxes) to another platform.
// With a MemoryShareBackend it runs the data layer over shares held in memory on any operating
// system, which is how tests that do not exist to test the disk reach their hosts.

#include <string>

#include "platform/platform_wrapper.h"
#include "platform/share_backend.h"

namespace brimvale {

class ShareRoutingPlatform : public PlatformWrapper {
 public:
  // Neither is owned; both must outlive this platform.
  ShareRoutingPlatform(Platform& rest, ShareBackend& shares)
      : PlatformWrapper(rest), shares_(shares) {}

  std::optional<FileAttributes> Stat(const std::string& path) override;
  std::vector<std::string> ListDirectory(const std::string& path) override;
  // Read through this platform's OpenText, so an ini file on a share comes from the backend too.
  std::string ReadIniString(const std::string& file, const std::string& section,
                            const std::string& key) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& path) override;
  void CopyFile(const std::string& from, const std::string& to) override;
  std::optional<std::string> VolumeName(const std::string& root) override;

 private:
  ShareBackend& shares_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_SHARE_ROUTING_PLATFORM_H_
