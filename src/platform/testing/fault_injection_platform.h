#ifndef BRIMVALE_PLATFORM_TESTING_FAULT_INJECTION_PLATFORM_H_
#define BRIMVALE_PLATFORM_TESTING_FAULT_INJECTION_PLATFORM_H_

// A platform that forwards to another one and can make any of its I/O calls fail, read short or
// find its file gone. Tests use it to show what a failing network, a truncated file or a file
// deleted by the host does to a whole run, and to record every path the program touches.
//
// Calls. Every I/O call gets the next call index (0, 1, 2 ...), in the order the program makes
// them: Stat, ListDirectory, ReadIniString, Open, OpenText, CopyFile, VolumeName, ReadAt, WriteAt
// and Size on the files it opened, and each AtEndOfStream, ReadLine and ReadRest on the texts it
// opened (ReadText: any of them may read the file). Calls that touch no file (TempPath, the
// environment, the computer name and address, messages) are forwarded uncounted. Every counted
// call is recorded with its kind and path (for file calls, the path the file was opened with).
//
// Faults, chosen by call index (at most one per index):
//  - kFail: the call fails as an unreachable share does: the raising calls raise (Open, ReadAt,
//    WriteAt, Size, CopyFile, the text reads: error 57 "Device I/O error" with the call's usual
//    source "Open"/"Read"/"Write"/"FileLength"/"FileCopy", "Read" for a text, naming the path);
//    the calls that report nothing instead return nothing (Stat, VolumeName: nothing;
//    ListDirectory: empty; ReadIniString: ""; OpenText: nullptr). The call is not forwarded.
//  - kShortRead: a ReadAt returns only the first half of what the file gives (as if the file
//    ended there). On any other call it is ignored.
//  - kVanish: from this call on, the call's path is gone: Stat reports nothing, Open raises 53,
//    OpenText gives nullptr, and files and texts already opened from it raise 53 on every call.
//    Nothing is deleted on the target platform.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform_wrapper.h"

namespace brimvale {

enum class IoCall {
  kStat,
  kListDirectory,
  kReadIni,
  kOpen,
  kOpenText,
  kCopyFile,
  kVolumeName,
  kRead,
  kWrite,
  kSize,
  kReadText,
};

// "Stat", "Open", "Read" ... for test messages.
const char* IoCallName(IoCall call);

enum class Fault { kFail, kShortRead, kVanish };

struct IoRecord {
  IoCall call;
  std::string path;  // CopyFile: the source; target in second_path
  std::string second_path;
  OpenMode mode = OpenMode::kReadWrite;  // Open, and the file calls: the mode it was opened in
  uint64_t offset = 0;                   // Read and Write: where, and how many bytes were asked for
  size_t length = 0;
};

class FaultInjectionPlatform : public PlatformWrapper {
 public:
  explicit FaultInjectionPlatform(Platform& target) : PlatformWrapper(target) {}

  // Arms a fault for the call with this index (replacing one armed there before).
  void Arm(int64_t index, Fault fault) { faults_[index] = fault; }
  // Forgets the armed faults, the vanished paths, the record and the call count.
  void Reset();

  int64_t calls() const { return static_cast<int64_t>(records_.size()); }
  const std::vector<IoRecord>& records() const { return records_; }
  // The indexes at which an armed fault took effect.
  const std::vector<int64_t>& triggered() const { return triggered_; }
  bool Vanished(const std::string& path) const { return vanished_.count(path) > 0; }

  std::optional<FileAttributes> Stat(const std::string& path) override;
  std::vector<std::string> ListDirectory(const std::string& path) override;
  std::string ReadIniString(const std::string& file, const std::string& section,
                            const std::string& key) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& path) override;
  void CopyFile(const std::string& from, const std::string& to) override;
  std::optional<std::string> VolumeName(const std::string& root) override;

  // Used by the files this platform hands out: records the call and returns the fault armed for
  // it, if any (a vanish takes effect here).
  std::optional<Fault> Next(IoCall call, const std::string& path,
                            const std::string& second_path = std::string(),
                            OpenMode mode = OpenMode::kReadWrite, uint64_t offset = 0,
                            size_t length = 0);

 private:
  std::map<int64_t, Fault> faults_;
  std::set<std::string> vanished_;
  std::vector<IoRecord> records_;
  std::vector<int64_t> triggered_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_TESTING_FAULT_INJECTION_PLATFORM_H_
