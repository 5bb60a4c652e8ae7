#include "physical/global_connectivity.h"

#include <algorithm>

#include "codec/host_formats.h"
#include "physical/c_open_files.h"
#include "physical/read_snapshot.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// The file behind a descriptor. A descriptor keeps the serial of the open it came from, so one
// whose file was closed is refused even when its number now belongs to another file.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNotOpen(const cOpenFile& open_file,
                                                         const char* source) {
  Raise(kErrBadFileNumber, source,
        StandardDescription(kErrBadFileNumber) + ": " + open_file.Path + " is not open");
}

inline RandomAccessFile& FileOf(const cOpenFile& open_file, const char* source) {
  RandomAccessFile* file = Process().files.FileIfOpen(open_file.vbFileNumber, open_file.serial);
  if (!file) RaiseNotOpen(open_file, source);
  return *file;
}

// Checks the read arguments and returns the file; the caller's buffer is not touched on failure.
RandomAccessFile& ReadTarget(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                             int32_t Position, bool& Orb) {
  Orb = false;
  if (!OpenFile) RaiseStandard(kErrObjectNotSet);
  if (BytesToRead < 0) RaiseStandard(kErrInvalidCall);
  // A negative position reads at 1-based position Position + 1, which does not exist.
  if (Position < 0) RaiseStandard(kErrBadRecordNumber);
  return FileOf(*OpenFile, "iReadFile");
}

// The read itself, once ReadTarget has checked the descriptor, count and position; served by a
// running read snapshot where it can be.
void ReadChecked(RandomAccessFile& file, const cOpenFile& open, int32_t BytesToRead,
                 int32_t Position, char* dest) {
  size_t count = static_cast<size_t>(BytesToRead);
  size_t got = SnapshotReadAt(file, open, static_cast<uint64_t>(Position), count, dest);
  std::fill(dest + got, dest + count, ' ');
}

bool IsOpenable(const std::optional<FileAttributes>& attributes) {
  return attributes && !attributes->directory && !attributes->hidden && !attributes->system;
}

int32_t BlockOffset(int32_t BlockNumber) {
  // A negative block lies before the file; as a write position it would mean "the stored
  // position" and land on some other block.
  if (BlockNumber < 0) RaiseStandard(kErrBadRecordNumber);
  return CheckedMul32(BlockNumber, host_format::kBlockSize);
}

}  // namespace

std::shared_ptr<cOpenFile> iOpenFile(std::string& FileName) {
  if (FileName.find('\\') == std::string::npos) {
    FileName = CurrentSystem().KELDLNK() + "\\" + FileName;
  }
  // From here on nothing is raised: a file that cannot be found or opened gives no descriptor.
  ProcessState& process = Process();
  const std::shared_ptr<cOpenFiles> table = process.open_files;
  if (!table) return nullptr;

  if (auto found = table->Find(FileName)) return found;
  try {
    int32_t number = process.files.FreeFile();
    // kExisting: a missing file is not created. The open answers whether the file exists; its
    // attributes come with the open where the platform learns them there (over a network each
    // separate query is a round trip), else from a query of the path.
    uint64_t serial =
        process.files.Open(*process.platform, number, FileName, HostOpenMode(OpenMode::kExisting));
    std::optional<FileAttributes> attributes;
    if (auto status = process.files.File(number).StatusAtOpen()) attributes = status->attributes;
    if (!attributes) attributes = process.platform->Stat(FileName);
    if (!IsOpenable(attributes)) {
      process.files.Close(number);
      return nullptr;
    }
    try {
      table->Add(number, FileName, 0, FileName, serial);
    } catch (const BBError&) {
      process.files.Close(number);
      return nullptr;
    }
    return std::make_shared<cOpenFile>(number, FileName, 0, serial);
  } catch (const BBError&) {
    // A file that cannot be opened gives no descriptor; the open failure is not reported.
    return nullptr;
  }
}

std::string iReadFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                      int32_t Position, bool& Orb) {
  std::string buffer;
  iReadFileInto(OpenFile, BytesToRead, Position, Orb, buffer);
  return buffer;
}

void iReadFileInto(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                   int32_t Position, bool& Orb, char* dest) {
  RandomAccessFile& file = ReadTarget(OpenFile, BytesToRead, Position, Orb);
  ReadChecked(file, *OpenFile, BytesToRead, Position, dest);
}

void iReadFileInto(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                   int32_t Position, bool& Orb, std::string& dest) {
  RandomAccessFile& file = ReadTarget(OpenFile, BytesToRead, Position, Orb);
  dest.resize(static_cast<size_t>(BytesToRead));
  ReadChecked(file, *OpenFile, BytesToRead, Position, dest.data());
}

void iWriteFile(const std::shared_ptr<cOpenFile>& OpenFile, const std::string& Data,
                int32_t Position, bool& Orb) {
  Orb = false;
  if (!OpenFile) Raise(kErrFileArgument, "iwriteFile", "OpenFile parameter is undefined");
  RefuseWriteWhenReadOnly(OpenFile->Path, "iwriteFile");
  RandomAccessFile& file = FileOf(*OpenFile, "iwriteFile");
  if (Position >= 0) OpenFile->Position = Position;
  SnapshotWriteAt(file, *OpenFile, static_cast<uint64_t>(OpenFile->Position), Data.data(),
                  Data.size());
}

void RefuseWriteWhenReadOnly(const std::string& name, const char* source) {
  if (Process().read_only) {
    Raise(kErrPermissionDenied, source, "The data layer is read-only: " + name + " is not written");
  }
}

std::string iBlockReadFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BlockNumber,
                           bool& Orb) {
  return iReadFile(OpenFile, host_format::kBlockSize, BlockOffset(BlockNumber), Orb);
}

void iBlockWriteFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BlockNumber,
                     const std::string& Record, bool& Orb) {
  iWriteFile(OpenFile, Record, BlockOffset(BlockNumber), Orb);
}

void iCloseFile(const std::string& FileName) {
  ProcessState& process = Process();
  const std::shared_ptr<cOpenFiles> table = process.open_files;
  if (!table) return;
  std::shared_ptr<cOpenFile> entry = table->Find(FileName);
  if (!entry) return;
  if (entry->serial == 0 || process.files.Serial(entry->vbFileNumber) == entry->serial) {
    process.files.Close(entry->vbFileNumber);
  }
  table->Remove(entry->Path);
}

int64_t iFileLength(const std::shared_ptr<cOpenFile>& OpenFile) {
  if (!OpenFile) RaiseStandard(kErrObjectNotSet);
  return static_cast<int64_t>(FileOf(*OpenFile, "iFileLength").Size());
}

}  // namespace brimvale
