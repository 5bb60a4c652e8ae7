#include "logical/logical_open.h"

#include <algorithm>
#include <memory>

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "logical/c_links.h"
#include "logical/c_logical_files.h"
#include "physical/global_connectivity.h"
#include "physical/scoped_host_file.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

using namespace host_format;

// 64 kB: one read over a network for any directory file of up to 2,048 entries.
constexpr size_t kEntriesPerRead = 2048;
// The most a snapshot keeps of directory files together: the few a program opens its files
// through fit many times over, and a links file naming thousands of directory files does not
// make memory grow with it (those beyond are read again as without a snapshot).
constexpr size_t kMaxHeldDirectoryBytes = size_t{1} << 20;
// The most a directory file may hold before the entry looked for: 131,072 entries of 32 bytes,
// where a real data directory has some hundreds.
constexpr uint64_t kMaxDirectoryFileBytes = uint64_t{4} << 20;

cLogicalFiles& LogicalFileTable() {
  auto& table = Process().logical_files;
  if (!table) RaiseStandard(kErrObjectNotSet);
  return *table;
}

std::string LinkKey(const std::string& FileName) {
  if (FileName.empty()) return std::string();
  if (FileName[0] == ':') return FileName;
  return ":" + CurrentSystem().mDirectory + ":" + FileName;
}

std::string BareName(const std::string& FileName) {
  size_t colon = FileName.rfind(':');
  return colon == std::string::npos ? FileName : FileName.substr(colon + 1);
}

// The directory file at path as the running read snapshot holds it, or nullptr; forgets the
// files of a snapshot that has ended.
const std::string* HeldDirectoryFile(const std::string& path) {
  ProcessState& process = Process();
  if (process.directory_files_snapshot != process.read_snapshot.get()) {
    process.snapshot_directory_files.clear();
    process.snapshot_directory_bytes = 0;
    process.directory_files_snapshot = process.read_snapshot.get();
  }
  if (process.directory_files_snapshot == nullptr) return nullptr;
  auto found = process.snapshot_directory_files.find(path);
  return found == process.snapshot_directory_files.end() ? nullptr : &found->second;
}

// The entry named name in bytes, entry by entry (a final partial entry reads as if padded with
// zero bytes); nullptr when none is.
std::shared_ptr<cLogicalFile> EntryIn(std::string_view bytes, const std::string& name) {
  std::string partial;
  for (size_t at = 0; at < bytes.size(); at += kEntryLength) {
    std::string_view entry = bytes.substr(at, kEntryLength);
    if (entry.size() < kEntryLength) {
      partial.assign(entry);
      partial.resize(kEntryLength, '\0');
      entry = partial;
    }
    const std::string_view field = entry.substr(kEntryNamePos - 1, kEntryNameWidth);
    // The trimmed name starts where the field does: most entries differ at the first byte.
    if (!name.empty() && field[0] != name[0]) continue;
    if (TrunView(field, 1) != name) continue;
    auto found = std::make_shared<cLogicalFile>();
    found->FileType = std::string(1, entry[kEntryTypePos - 1]);
    found->Flags = Unpack("C", entry, kEntryFlagsPos);
    found->LastRecord = Unpack("L", entry, kEntryLastRecordPos);
    found->Position = Unpack("D", entry, kEntryPositionPos);
    found->RecordLength = Unpack("C", entry, kEntryRecordLengthPos);
    return found;
  }
  return nullptr;
}

// Reads the directory file entry by entry and returns the first whose trimmed name equals name.
// A directory file that is missing is created empty by the open, as the host's runtime does
// (in read-only mode the open raises instead, and the caller finds nothing). Reading stops at the
// limit: a file that holds more before the entry sets too_long and finds nothing.
std::shared_ptr<cLogicalFile> FindEntry(const std::string& directory_path, const std::string& name,
                                        bool& too_long) {
  if (const std::string* held = HeldDirectoryFile(directory_path)) return EntryIn(*held, name);
  const ScopedHostFile host_file(directory_path);
  RandomAccessFile& file = host_file.file();
  const std::optional<OpenStatus>& opened = host_file.opened();
  // Sized to the file where its length is known (most directory files hold a few entries), and
  // not cleared: only what a read returned is looked at.
  const size_t first = ReadableAt(opened, 0, kEntryLength * kEntriesPerRead);
  const size_t chunk_size = (first + kEntryLength - 1) / kEntryLength * kEntryLength;
  if (chunk_size == 0) return nullptr;
  const auto chunk = std::make_unique_for_overwrite<char[]>(chunk_size);
  uint64_t offset = 0;
  for (;;) {
    // One byte past the limit tells a file that passes it.
    const size_t want = ReadableAt(
        opened, offset,
        static_cast<size_t>(std::min<uint64_t>(chunk_size, kMaxDirectoryFileBytes + 1 - offset)));
    if (want == 0) return nullptr;
    size_t got = file.ReadAt(offset, want, chunk.get());
    if (got == 0) return nullptr;
    // A file read whole in its first read is kept for the running snapshot's later opens.
    ProcessState& process = Process();
    if (offset == 0 && opened && got == opened->length &&
        process.directory_files_snapshot != nullptr &&
        process.snapshot_directory_bytes + got <= kMaxHeldDirectoryBytes &&
        process.snapshot_directory_files.emplace(directory_path, std::string(chunk.get(), got))
            .second) {
      process.snapshot_directory_bytes += got;
    }
    offset += got;
    if (offset > kMaxDirectoryFileBytes) {
      too_long = true;
      return nullptr;
    }
    if (auto found = EntryIn(std::string_view(chunk.get(), got), name)) return found;
    if (got < want) return nullptr;
  }
}

}  // namespace

const std::shared_ptr<cLogicalFile>* FindOpenLogicalFile(const std::string& FileName) {
  const auto& table = Process().logical_files;
  return table ? table->FindRef(FileName) : nullptr;
}

std::shared_ptr<cLogicalFile> LogicalOpen(const std::string& FileName) {
  // Without a logical-file table (no start-up got as far as the tables) the lookup finds nothing.
  if (const std::shared_ptr<cLogicalFile>* open = FindOpenLogicalFile(FileName)) return *open;

  const std::string key = LinkKey(FileName);

  // From here on a failing step is skipped and the next one runs; without tables there is no link
  // and nothing is found.
  std::shared_ptr<cLink> link;
  SkipOnError([&] {
    if (Process().links) link = Process().links->Find(key);
  });
  if (!link) return nullptr;

  std::string directory_path;
  std::string data_path;
  SkipOnError([&] {
    std::string resolution = link->ResolutionFile;
    std::replace(resolution.begin(), resolution.end(), ':', '\\');
    directory_path = CurrentSystem().SystemShare() + resolution;
    data_path = DataFilePath(directory_path);
  });

  std::shared_ptr<cLogicalFile> entry;
  bool too_long = false;
  SkipOnError([&] { entry = FindEntry(directory_path, BareName(FileName), too_long); });
  if (too_long) RaiseLongerThan(directory_path, kMaxDirectoryFileBytes, "directory file");

  // The data file is opened whether or not an entry matched.
  std::shared_ptr<cOpenFile> data_file;
  SkipOnError([&] { data_file = iOpenFile(data_path); });

  if (!entry) return nullptr;
  std::shared_ptr<cLogicalFile> added;
  SkipOnError([&] {
    const std::shared_ptr<cLogicalFiles> table = Process().logical_files;
    if (table) {
      added = table->Add(FileName, entry->FileType, data_file, entry->Position, entry->Flags,
                         entry->RecordLength, entry->LastRecord, FileName);
    }
  });
  return added;
}

std::shared_ptr<cLogicalFile> PhysLogicalOpen(std::string& FileName, const std::string& FileType,
                                              int32_t RecordLength, int32_t& LastRecord) {
  std::shared_ptr<cOpenFile> file = iOpenFile(FileName);
  if (!file) return nullptr;
  if (LastRecord == 0) {
    if (RecordLength == 0) RaiseStandard(kErrDivisionByZero);
    LastRecord = Checked32(iFileLength(file) / RecordLength - 1);
  }
  return LogicalFileTable().Add(FileName, FileType, file, 0, 0, RecordLength, LastRecord, "");
}

}  // namespace brimvale
