// Placeholder until the Linux platform lands: every call reports that nothing is reachable.
#include "platform/linux_platform.h"

#include "platform/error.h"

namespace brimvale {

namespace {

class StubPlatform : public Platform {
 public:
  std::string TempPath() override { return "/tmp/"; }
  std::string LongPathForm(const std::string& path) override { return path; }
  std::optional<FileAttributes> Stat(const std::string&) override { return std::nullopt; }
  std::vector<std::string> ListDirectory(const std::string&) override { return {}; }
  std::string ReadIniString(const std::string&, const std::string&, const std::string&) override {
    return std::string();
  }
  std::string ComputerName() override { return "localhost"; }
  int32_t HostAddress(const std::string&) override { return -1; }
  std::string EnvironmentString(int32_t) override { return std::string(); }
  std::string Environment(const std::string&) override { return std::string(); }
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode) override {
    Raise(53, "Open", "File not found: " + path);
  }
  std::unique_ptr<TextReader> OpenText(const std::string&) override { return nullptr; }
  void CopyFile(const std::string&, const std::string& to) override {
    Raise(53, "FileCopy", "File not found: " + to);
  }
  std::optional<std::string> VolumeName(const std::string&) override { return std::nullopt; }
  void CriticalMessage(const std::string&, const std::string&) override {}
};

}  // namespace

Platform& DefaultPlatform() {
  static StubPlatform* platform = new StubPlatform();
  return *platform;
}

}  // namespace brimvale
