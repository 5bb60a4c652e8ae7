#include "platform/share_routing_platform.h"

#include "platform/ini_reader.h"
#include "platform/share_path.h"

namespace brimvale {

std::optional<FileAttributes> ShareRoutingPlatform::Stat(const std::string& path) {
  return IsSharePath(path) ? shares_.Stat(path) : PlatformWrapper::Stat(path);
}

std::vector<std::string> ShareRoutingPlatform::ListDirectory(const std::string& path) {
  return IsSharePath(path) ? shares_.List(path) : PlatformWrapper::ListDirectory(path);
}

std::string ShareRoutingPlatform::ReadIniString(const std::string& file, const std::string& section,
                                                const std::string& key) {
  return ReadIniValue(*this, file, section, key);
}

std::unique_ptr<RandomAccessFile> ShareRoutingPlatform::Open(const std::string& path,
                                                             OpenMode mode) {
  return IsSharePath(path) ? shares_.Open(path, mode) : PlatformWrapper::Open(path, mode);
}

std::unique_ptr<TextReader> ShareRoutingPlatform::OpenText(const std::string& path) {
  return IsSharePath(path) ? shares_.OpenText(path) : PlatformWrapper::OpenText(path);
}

void ShareRoutingPlatform::CopyFile(const std::string& from, const std::string& to) {
  if (!IsSharePath(from) && !IsSharePath(to)) return PlatformWrapper::CopyFile(from, to);
  if (!IsSharePath(from)) return shares_.CopyFromLocal(from, to);
  CopyThroughFiles(*this, from, to);
}

std::optional<std::string> ShareRoutingPlatform::VolumeName(const std::string& root) {
  return IsSharePath(root) ? shares_.VolumeName(root) : std::nullopt;
}

}  // namespace brimvale
