/*
 * Each method shown here forwards to the platform given at construction and returns its result
 * unchanged, so a derived class overrides only the calls it wants to change and inherits plain
 * forwarding for the rest. The target is held by reference, not owned, and is never replaced after
 * construction.
 */
#ifndef BRIMVALE_PLATFORM_PLATFORM_WRAPPER_H_
#define BRIMVALE_PLATFORM_PLATFORM_WRAPPER_H_

// A platform that forwards every call to another one. Derive from it to change a few calls: a
// fixed computer name in tests, recorded message boxes, injected faults.

#include "platform/platform.h"

namespace brimvale {

class PlatformWrapper : public Platform {
 public:
  // The caller keeps ownership of target, which must outlive this wrapper, because every forwarded
  // call goes through the stored reference.
  explicit PlatformWrapper(Platform& target) : target_(target) {}
  // Returns a non-const reference even from a const wrapper, so a derived override can still reach
  // the wrapped platform, for instance to call it after changing the arguments.
  Platform& target() const { return target_; }

  std::string TempPath() override { return target_.TempPath(); }
  std::string LongPathForm(const std::string& path) override { return target_.LongPathForm(path); }
  std::optional<FileAttributes> Stat(const std::string& path) override {
    return target_.Stat(path);
  }
  std::vector<std::string> ListDirectory(const std::string& path) override {
    return target_.ListDirectory(path);
  }
  std::string ReadIniString(const std::string& file, const std::string& section,
                            const std::string& key) override {
    return target_.ReadIniString(file, section, key);
  }
  std::string ComputerName() override { return target_.ComputerName(); }
  int32_t HostAddress(const std::string& name) override { return target_.HostAddress(name); }
  std::string EnvironmentString(int32_t index) override { return target_.EnvironmentString(index); }
  std::string Environment(const std::string& name) override { return target_.Environment(name); }
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    return target_.Open(path, mode);
  }
  std::unique_ptr<TextReader> OpenText(const std::string& path) override {
    return target_.OpenText(path);
  }
  void CopyFile(const std::string& from, const std::string& to) override {
    target_.CopyFile(from, to);
  }
  std::optional<std::string> VolumeName(const std::string& root) override {
    return target_.VolumeName(root);
  }
  std::string UntrustedReason(const std::string& path) override {
    return target_.UntrustedReason(path);
  }
  void CriticalMessage(const std::string& text, const std::string& title) override {
    target_.CriticalMessage(text, title);
  }

 private:
  // A reference member makes the class not copy-assignable; a copy made by construction forwards
  // to the same target.
  Platform& target_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_PLATFORM_WRAPPER_H_
