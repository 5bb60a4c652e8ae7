#ifndef BRIMVALE_PHYSICAL_READ_SNAPSHOT_H_
#define BRIMVALE_PHYSICAL_READ_SNAPSHOT_H_

// A read snapshot: a scope under which the data layer's share reads (iReadFile and everything
// built on it: records, index blocks, file headers) may be served from what was already read
// from the same file during the scope, instead of each going to the share. Over a network
// every share read is a round trip; a walk over a file's records then costs one read per window
// instead of one per record, and an index search no longer reads its header and upper blocks
// again for every key.
//
// What it keeps. The byte ranges read from the share during the scope, up to a bound on memory
// (2 MiB unless the snapshot is given another; the ranges used longest ago are dropped first). A
// read that continues where an earlier read of the same file ended, or a little beyond (records
// read in order; several such walks may run interleaved in one file, as over LINEL and ELINEL),
// is read ahead in windows that grow from 16 KiB to 256 KiB (at most a quarter of the bound); the
// rest of a file whose length the open found is read at once where it fits in that bound. A
// window of 64 KiB or more is dropped once its walk reads past it, so that a long walk holds
// about the same however long the file is. Any other read fetches exactly what was asked and
// keeps it, so blocks that are read again and again
// (an index's header and upper blocks, used by every key search) stay while they are used.
//
// What it promises.
//  - A read of bytes that the snapshot holds returns them as they were read from the share, or as
//    a write through this process (iWriteFile) inside the scope left them.
//  - A read of any byte that the snapshot does not hold goes to the share, with the same result
//    and the same errors as without a snapshot: a file that shrank gives blanks past its end, a
//    file that vanished or a share that failed gives its error. A window that fails to read (a
//    byte range another program locked, a share that times out on a large read) is not the
//    caller's error: what was asked for is then read alone, and only its error counts.
//  - Outside every snapshot, every read goes to the share; nothing is kept.
// What it does not promise. Changes that another program makes during the scope may or may not
// be seen: a read may return bytes read before the change.
// Use a snapshot for a read of the host at one moment (a test of the data, a listing), not where
// a reader must see another writer's updates as they happen.
//
// Which file. What is held belongs to the file, not to the open: two opens of one file (two
// spellings of its path, a link) share it where the platform proves them one file (equal
// identities, RandomAccessFile::Identity, while one of them is still open); any other open holds
// its own. A file closed and opened again is read again. A write through one open changes what
// is held of its file and drops those bytes from every other file held, as a file reached by two
// spellings is not always recognised (a server named by name and by address).
//
// Snapshots nest: an inner one joins the outer one, and the outer one's end drops everything.
// The links file, the terminal map and directory files are read by their own readers, directly;
// LogicalOpen keeps a directory file it read whole during a snapshot for the snapshot's later
// opens (ProcessState::snapshot_directory_files).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "physical/c_open_file.h"
#include "platform/platform.h"

namespace brimvale {

class ReadSnapshotCache;

class ReadSnapshot {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{2} << 20;

  // Begins a snapshot, or joins the one already running (max_bytes is then ignored).
  explicit ReadSnapshot(size_t max_bytes = kDefaultMaxBytes);
  // Ends the snapshot it began, dropping everything it held; a joined one leaves it running.
  ~ReadSnapshot();

  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Whether a snapshot is running in this process.
  static bool Active();

 private:
  std::shared_ptr<ReadSnapshotCache> began_;
};

// The share routines' hooks. `open` is the descriptor of file, open in the numbered file table
// (its number and serial, which the table never gives twice, tell whether it is still open).
//
// Reads n bytes at offset into dest as RandomAccessFile::ReadAt does (fewer only at the end of
// the file), through the running snapshot when there is one, else straight from the file.
size_t SnapshotReadAt(RandomAccessFile& file, const cOpenFile& open, uint64_t offset, size_t n,
                      char* dest);
// Writes through to the file, then updates what the running snapshot holds of those bytes (or
// drops it, when the write fails).
void SnapshotWriteAt(RandomAccessFile& file, const cOpenFile& open, uint64_t offset,
                     const char* data, size_t n);

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_READ_SNAPSHOT_H_
