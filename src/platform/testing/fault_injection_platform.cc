#include "platform/testing/fault_injection_platform.h"

#include "platform/file_errors.h"

namespace brimvale {

const char* IoCallName(IoCall call) {
  switch (call) {
    case IoCall::kStat:
      return "Stat";
    case IoCall::kListDirectory:
      return "ListDirectory";
    case IoCall::kReadIni:
      return "ReadIni";
    case IoCall::kOpen:
      return "Open";
    case IoCall::kOpenText:
      return "OpenText";
    case IoCall::kCopyFile:
      return "CopyFile";
    case IoCall::kVolumeName:
      return "VolumeName";
    case IoCall::kRead:
      return "Read";
    case IoCall::kWrite:
      return "Write";
    case IoCall::kSize:
      return "Size";
    case IoCall::kReadText:
      return "ReadText";
  }
  return "?";
}

namespace {

// What a failing or vanished file's call raises: 57 for an armed failure, 53 once the path is gone.
void RaiseIfFaulted(const FaultInjectionPlatform& platform, std::optional<Fault> fault,
                    const char* source, const std::string& path) {
  if (fault == Fault::kFail) RaiseFileError(kErrDeviceIo, source, path);
  if (platform.Vanished(path)) RaiseFileError(kErrFileNotFound, source, path);
}

// A file of the target platform whose every call goes through the wrapper first. Holds the
// wrapper by pointer: the wrapper outlives the files a test opens through it.
class FaultFile : public RandomAccessFile {
 public:
  FaultFile(FaultInjectionPlatform* platform, std::unique_ptr<RandomAccessFile> target,
            std::string path, OpenMode mode)
      : platform_(platform), target_(std::move(target)), path_(std::move(path)), mode_(mode) {}

  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    auto fault = platform_->Next(IoCall::kRead, path_, std::string(), mode_, offset, n);
    Check(fault, "Read");
    size_t got = target_->ReadAt(offset, n, buf);
    if (fault == Fault::kShortRead) got /= 2;
    return got;
  }

  void WriteAt(uint64_t offset, const char* data, size_t n) override {
    Check(platform_->Next(IoCall::kWrite, path_, std::string(), mode_, offset, n), "Write");
    // A file opened for reading only is never written, whatever the target would do.
    if (mode_ == OpenMode::kReadOnly) RaiseFileError(kErrPermissionDenied, "Write", path_);
    target_->WriteAt(offset, data, n);
  }

  uint64_t Size() override {
    Check(platform_->Next(IoCall::kSize, path_, std::string(), mode_), "FileLength");
    return target_->Size();
  }

  // What the target's open learnt: no call of its own, so nothing is recorded or failed.
  std::optional<OpenStatus> StatusAtOpen() override { return target_->StatusAtOpen(); }
  std::optional<FileIdentity> Identity() override { return target_->Identity(); }

 private:
  void Check(std::optional<Fault> fault, const char* source) {
    RaiseIfFaulted(*platform_, fault, source, path_);
  }

  FaultInjectionPlatform* platform_;
  std::unique_ptr<RandomAccessFile> target_;
  std::string path_;
  OpenMode mode_;
};

// A text of the target platform: each call that may read the file is counted and may fail, as a
// read of a file that was opened well fails when the share goes away under it.
class FaultText : public TextReader {
 public:
  FaultText(FaultInjectionPlatform* platform, std::unique_ptr<TextReader> target, std::string path)
      : platform_(platform), target_(std::move(target)), path_(std::move(path)) {}

  bool AtEndOfStream() override {
    Check();
    return target_->AtEndOfStream();
  }

  std::string ReadLine() override {
    Check();
    return target_->ReadLine();
  }

  void ReadRest(std::string& text) override {
    Check();
    target_->ReadRest(text);
  }

 private:
  void Check() {
    RaiseIfFaulted(*platform_, platform_->Next(IoCall::kReadText, path_), "Read", path_);
  }

  FaultInjectionPlatform* platform_;
  std::unique_ptr<TextReader> target_;
  std::string path_;
};

}  // namespace

void FaultInjectionPlatform::Reset() {
  faults_.clear();
  vanished_.clear();
  records_.clear();
  triggered_.clear();
}

std::optional<Fault> FaultInjectionPlatform::Next(IoCall call, const std::string& path,
                                                  const std::string& second_path, OpenMode mode,
                                                  uint64_t offset, size_t length) {
  const auto index = static_cast<int64_t>(records_.size());
  records_.push_back({call, path, second_path, mode, offset, length});
  auto armed = faults_.find(index);
  if (armed == faults_.end()) return std::nullopt;
  const Fault fault = armed->second;
  if (fault == Fault::kShortRead && call != IoCall::kRead) return std::nullopt;
  triggered_.push_back(index);
  if (fault == Fault::kVanish) vanished_.insert(path);
  return fault;
}

std::optional<FileAttributes> FaultInjectionPlatform::Stat(const std::string& path) {
  auto fault = Next(IoCall::kStat, path);
  if (fault == Fault::kFail || Vanished(path)) return std::nullopt;
  return target().Stat(path);
}

std::vector<std::string> FaultInjectionPlatform::ListDirectory(const std::string& path) {
  auto fault = Next(IoCall::kListDirectory, path);
  if (fault == Fault::kFail || Vanished(path)) return {};
  return target().ListDirectory(path);
}

std::string FaultInjectionPlatform::ReadIniString(const std::string& file,
                                                  const std::string& section,
                                                  const std::string& key) {
  auto fault = Next(IoCall::kReadIni, file);
  if (fault == Fault::kFail || Vanished(file)) return std::string();
  return target().ReadIniString(file, section, key);
}

std::unique_ptr<RandomAccessFile> FaultInjectionPlatform::Open(const std::string& path,
                                                               OpenMode mode) {
  auto fault = Next(IoCall::kOpen, path, std::string(), mode);
  if (fault == Fault::kFail) RaiseFileError(kErrDeviceIo, "Open", path);
  if (Vanished(path)) RaiseFileError(kErrFileNotFound, "Open", path);
  return std::make_unique<FaultFile>(this, target().Open(path, mode), path, mode);
}

std::unique_ptr<TextReader> FaultInjectionPlatform::OpenText(const std::string& path) {
  auto fault = Next(IoCall::kOpenText, path);
  if (fault == Fault::kFail || Vanished(path)) return nullptr;
  auto text = target().OpenText(path);
  if (!text) return nullptr;
  return std::make_unique<FaultText>(this, std::move(text), path);
}

void FaultInjectionPlatform::CopyFile(const std::string& from, const std::string& to) {
  auto fault = Next(IoCall::kCopyFile, from, to);
  if (fault == Fault::kFail) RaiseFileError(kErrDeviceIo, "FileCopy", to);
  if (Vanished(from)) RaiseFileError(kErrFileNotFound, "FileCopy", from);
  target().CopyFile(from, to);
}

std::optional<std::string> FaultInjectionPlatform::VolumeName(const std::string& root) {
  auto fault = Next(IoCall::kVolumeName, root);
  if (fault == Fault::kFail || Vanished(root)) return std::nullopt;
  return target().VolumeName(root);
}

}  // namespace brimvale
