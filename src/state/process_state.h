#ifndef BRIMVALE_STATE_PROCESS_STATE_H_
#define BRIMVALE_STATE_PROCESS_STATE_H_

// Everything the process shares, in one place: the configuration objects, the process-wide data
// layer instance, the three tables, the code alphabet, the numbered file table, the platform and
// the progress sink. Nothing else in the program keeps state between calls. Tests call
// ResetProcess() to start from a clean slate.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/file_numbers.h"
#include "platform/platform.h"
#include "platform/progress_sink.h"

namespace brimvale {

class cZarInfo;
class cSystem;
class cBusinessBasic;
class cLinks;
class cOpenFiles;
class cLogicalFiles;
class ReadSnapshotCache;

// The application's title, used by the critical messages the data layer shows.
inline constexpr const char* kApplicationTitle = "Brimvale";

inline constexpr const char* kDefaultCodeAlphabet = " ,/.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct ProcessState {
  ProcessState();
  ~ProcessState();

  // Declared first so that it outlives the tables, whose release closes files through it.
  FileNumberTable files;

  std::shared_ptr<cZarInfo> zar_info;          // replaced by every InitializeVBB
  std::shared_ptr<cSystem> system;             // replaced by every InitializeVBB
  std::shared_ptr<cBusinessBasic> data_layer;  // the process-wide instance

  // Created by every data layer start-up, released by every teardown.
  std::shared_ptr<cLinks> links;
  std::shared_ptr<cOpenFiles> open_files;
  std::shared_ptr<cLogicalFiles> logical_files;

  std::string code_alphabet = kDefaultCodeAlphabet;

  // Read-only access for inspectors: when set before a start-up, the data layer opens every host
  // file for reading only, reports a missing links, directory or data file as missing instead of
  // creating it, and refuses every write. The connection test leaves it off.
  bool read_only = false;

  // The running read snapshot (physical/read_snapshot.h), or none: set and cleared by the
  // ReadSnapshot that begins it.
  std::shared_ptr<ReadSnapshotCache> read_snapshot;

  // Directory files that LogicalOpen read whole during the running read snapshot, by path, and
  // the snapshot they belong to: the snapshot's later LogicalOpens find their entries there
  // instead of reading the file again (over a network, four requests each). Dropped as soon as
  // another snapshot, or none, is running.
  std::map<std::string, std::string> snapshot_directory_files;
  size_t snapshot_directory_bytes = 0;  // the bytes the files above hold together
  const ReadSnapshotCache* directory_files_snapshot = nullptr;

  // Told how far the line test's walk is (records read of LastRecord), a few times a second, for
  // a display that shows it while the run goes on; empty when nobody shows it. Must not raise.
  std::function<void(int32_t records_read, int32_t last_record)> line_test_progress;

  // Not owned; never null (a sink that discards when nobody listens, the Linux platform by
  // default).
  ProgressSink* sink;
  Platform* platform;
};

ProcessState& Process();

// Releases the instance and the tables, closes every numbered file, forgets the configuration,
// restores the alphabet, and puts back the default platform and a discarding sink.
void ResetProcess();

// Short-hands used throughout the data layer.
inline Platform& CurrentPlatform() { return *Process().platform; }
inline void AppendLine(ListId list, const std::string& line) { Process().sink->Append(list, line); }

// The mode in which the data layer opens a host file that it would otherwise open in mode: for
// reading only in read-only mode.
inline OpenMode HostOpenMode(OpenMode mode) {
  return Process().read_only ? OpenMode::kReadOnly : mode;
}

// The current cSystem; raises 91 (object variable not set) when there is none.
cSystem& CurrentSystem();

}  // namespace brimvale

#endif  // BRIMVALE_STATE_PROCESS_STATE_H_
