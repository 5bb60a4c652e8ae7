#include "physical/read_snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

constexpr uint64_t kFirstWindow = 16 * 1024;
constexpr uint64_t kLargestWindow = 256 * 1024;
// A read continues a walk when it starts at most this many of its own lengths past where the
// walk's last read ended: records skipped because nobody needs them (deleted records) still
// belong to the walk.
constexpr uint64_t kSkipReads = 16;
constexpr size_t kStreamsPerFile = 4;
// A walk's window at least this large is dropped once the walk has read past it: a long walk over
// a file (the line test, an export) reads each record once, and keeping what it passed would
// only grow the snapshot with the file up to its bound. Smaller windows stay, as short walks
// (an index's leaves, the blocks of a key search) come back to what they read.
constexpr uint64_t kPassedWindowDropped = 64 * 1024;

}  // namespace

// What one snapshot holds: byte ranges ("extents") per file, in one list from the most recently
// used to the least, and the walks seen in each file.
class ReadSnapshotCache {
 public:
  explicit ReadSnapshotCache(size_t max_bytes) : max_bytes_(max_bytes) {}

  size_t Read(RandomAccessFile& file, const cOpenFile& open, uint64_t offset, size_t n,
              char* dest) {
    if (n == 0) return file.ReadAt(offset, n, dest);
    FileState& state = StateOf(file, open);
    const bool walking = FollowWalk(state, offset, n);
    if (const Extent* held = Find(state, offset, n)) {
      std::memcpy(dest, held->bytes.data() + (offset - held->start), n);
      return n;
    }
    // Not held: from the share, ahead in a window when the read continues a walk.
    uint64_t want = n;
    Stream& walk = state.streams[state.last_stream];
    if (walking && offset >= walk.alone_until) {
      const uint64_t rest = RestOfSmallFile(file, offset);
      if (rest > 0) {
        // Over a network every window is a round trip: the rest of a file that fits in a
        // window's bound is read at once, the few bytes already held included.
        want = std::max<uint64_t>(n, rest);
      } else {
        DropPassedWindow(state, walk, offset);
        want = std::max<uint64_t>(n, std::min<uint64_t>(walk.window, max_bytes_ / 4));
        walk.window = std::min(walk.window * 2, kLargestWindow);
        walk.window_start = offset;
        walk.window_bytes = want;
        // Stop short of bytes already held, which are then not read twice.
        auto next = state.extents.upper_bound(offset);
        if (next != state.extents.end() && next->first >= offset + n) {
          want = std::min<uint64_t>(want, next->first - offset);
        }
      }
    }
    std::string bytes(static_cast<size_t>(want), '\0');
    size_t got = 0;
    try {
      got = file.ReadAt(offset, bytes.size(), bytes.data());
    } catch (const BBError&) {
      if (want == n) throw;
      // The window's error may lie in bytes nobody asked for (a range another program locked, a
      // share that times out on a large read): what was asked for is read alone, and only its
      // error counts. The walk reads alone until it is past the window, then ahead again.
      walk.alone_until = offset + want;
      walk.window = kFirstWindow;
      std::string(n, '\0').swap(bytes);
      got = file.ReadAt(offset, n, bytes.data());
    }
    bytes.resize(got);
    const size_t served = std::min(got, n);
    std::memcpy(dest, bytes.data(), served);
    if (got > 0 && got <= max_bytes_) Keep(state, offset, std::move(bytes));
    return served;
  }

  // After a write of n bytes at offset through open: what its file holds of them takes the new
  // bytes, or is dropped when data is null (a failed write leaves them unknown); every other file
  // held drops them.
  void Wrote(const cOpenFile& open, uint64_t offset, const char* data, size_t n) {
    if (n == 0) return;
    auto found = by_serial_.find(open.serial);
    const FileState* written = found == by_serial_.end() ? nullptr : found->second;
    const uint64_t end = offset + n;
    for (FileState& state : states_) {
      const bool update = &state == written && data != nullptr;
      for (auto it = FirstOverlap(state, offset); it != state.extents.end() && it->first < end;) {
        Extent& extent = *it->second;
        if (!update) {
          it = Erase(state, it);
          continue;
        }
        const uint64_t from = std::max(offset, extent.start);
        const uint64_t to = std::min<uint64_t>(end, extent.start + extent.bytes.size());
        if (from < to) {
          std::memcpy(extent.bytes.data() + (from - extent.start), data + (from - offset),
                      to - from);
        }
        ++it;
      }
    }
  }

 private:
  struct FileState;

  struct Extent {
    FileState* owner;
    uint64_t start;
    std::string bytes;
  };
  using Lru = std::list<Extent>;

  // A walk through a file: where its last read started and where the furthest read ended.
  struct Stream {
    uint64_t last_start = 0;
    uint64_t next = 0;
    uint64_t window = kFirstWindow;
    uint64_t used = 0;  // 0: slot free
    // Below this offset the walk reads what is asked alone: a window read there failed.
    uint64_t alone_until = 0;
    // The last window read ahead for the walk: where it starts and how long it was asked to be.
    uint64_t window_start = 0;
    uint64_t window_bytes = 0;
  };

  struct FileState {
    std::map<uint64_t, Lru::iterator> extents;  // by start; never overlapping
    std::array<Stream, kStreamsPerFile> streams;
    size_t last_stream = 0;
    Lru::iterator last_hit;
    bool has_last_hit = false;
    // The opens that read the file through this state: (file number, serial).
    std::vector<std::pair<int32_t, uint64_t>> opens;
  };

  // A file as its backend identifies it; the backend's type keeps two backends' numbers apart.
  using FileKey = std::pair<std::type_index, FileIdentity>;

  // The state of the file that open reaches. An open is looked up once: a file that its backend
  // identifies joins the state of an earlier open with the same identity while one of that
  // state's opens is still open (the identity then proves one file); the state of a file whose
  // opens were all closed is emptied first, as the identity may name another file by now. Any
  // other open gets a state of its own.
  FileState& StateOf(RandomAccessFile& file, const cOpenFile& open) {
    // Most reads are of the file before.
    if (open.serial == last_serial_ && last_state_ != nullptr) return *last_state_;
    auto [known, added] = by_serial_.try_emplace(open.serial, nullptr);
    if (added) {
      FileState* state = nullptr;
      if (const std::optional<FileIdentity> identity = file.Identity()) {
        FileState*& same = by_identity_[FileKey(typeid(file), *identity)];
        if (same != nullptr && !AnyOpen(*same)) Clear(*same);
        if (same == nullptr) same = &states_.emplace_back();
        state = same;
      } else {
        state = &states_.emplace_back();
      }
      state->opens.emplace_back(open.vbFileNumber, open.serial);
      known->second = state;
    }
    last_serial_ = open.serial;
    last_state_ = known->second;
    return *last_state_;
  }

  static bool AnyOpen(const FileState& state) {
    const FileNumberTable& files = Process().files;
    return std::any_of(state.opens.begin(), state.opens.end(), [&](const auto& number_serial) {
      return files.Serial(number_serial.first) == number_serial.second;
    });
  }

  // Drops everything held of a file and forgets its walks and opens.
  void Clear(FileState& state) {
    for (auto it = state.extents.begin(); it != state.extents.end();) it = Erase(state, it);
    state.streams = {};
    state.last_stream = 0;
    state.opens.clear();
  }

  // The bytes from offset to the end of the file as its open found it, when they fit in the
  // largest window the bound allows; 0 otherwise (or when the open learnt no length).
  uint64_t RestOfSmallFile(RandomAccessFile& file, uint64_t offset) const {
    const std::optional<OpenStatus> status = file.StatusAtOpen();
    if (!status || status->length <= offset) return 0;
    const uint64_t rest = status->length - offset;
    return rest <= max_bytes_ / 4 ? rest : 0;
  }

  // Drops the walk's last window when it is a large one that lies wholly before offset, where the
  // walk now reads on.
  void DropPassedWindow(FileState& state, Stream& walk, uint64_t offset) {
    if (walk.window_bytes < kPassedWindowDropped ||
        walk.window_start + walk.window_bytes > offset) {
      return;
    }
    auto it = state.extents.find(walk.window_start);
    if (it != state.extents.end() && it->first + it->second->bytes.size() <= offset) {
      Erase(state, it);
    }
    walk.window_bytes = 0;
  }

  // Records the read in the walk it continues, or starts a new walk in the slot used longest
  // ago. Returns whether it continues a walk (a read again of the walk's last range does not).
  bool FollowWalk(FileState& state, uint64_t offset, size_t n) {
    ++tick_;
    const uint64_t reach = kSkipReads * n;
    for (size_t i = 0; i < state.streams.size(); ++i) {
      Stream& walk = state.streams[i];
      if (walk.used == 0 || offset < walk.last_start || offset > walk.next + reach) continue;
      const bool onward = offset >= walk.next;
      walk.last_start = offset;
      walk.next = std::max<uint64_t>(walk.next, offset + n);
      walk.used = tick_;
      state.last_stream = i;
      return onward;
    }
    size_t oldest = 0;
    for (size_t i = 1; i < state.streams.size(); ++i) {
      if (state.streams[i].used < state.streams[oldest].used) oldest = i;
    }
    state.streams[oldest] = Stream{offset, offset + n, kFirstWindow, tick_};
    state.last_stream = oldest;
    return false;
  }

  // The extent holding all of [offset, offset + n), marked as just used; nullptr when none does.
  // A walk reads one extent many times in a row: the one found last is tried first.
  const Extent* Find(FileState& state, uint64_t offset, size_t n) {
    Lru::iterator node;
    if (state.has_last_hit && Holds(*state.last_hit, offset, n)) {
      node = state.last_hit;
    } else {
      auto it = state.extents.upper_bound(offset);
      if (it == state.extents.begin()) return nullptr;
      --it;
      if (!Holds(*it->second, offset, n)) return nullptr;
      node = it->second;
      state.last_hit = node;
      state.has_last_hit = true;
    }
    if (node != lru_.begin()) lru_.splice(lru_.begin(), lru_, node);
    return &*node;
  }

  static bool Holds(const Extent& extent, uint64_t offset, size_t n) {
    return extent.start <= offset && offset + n <= extent.start + extent.bytes.size();
  }

  // The first extent that may overlap bytes from offset on.
  static std::map<uint64_t, Lru::iterator>::iterator FirstOverlap(FileState& state,
                                                                  uint64_t offset) {
    auto it = state.extents.upper_bound(offset);
    if (it != state.extents.begin()) {
      auto before = std::prev(it);
      if (before->first + before->second->bytes.size() > offset) return before;
    }
    return it;
  }

  std::map<uint64_t, Lru::iterator>::iterator Erase(
      FileState& state, std::map<uint64_t, Lru::iterator>::iterator it) {
    held_ -= it->second->bytes.size();
    if (state.has_last_hit && state.last_hit == it->second) state.has_last_hit = false;
    lru_.erase(it->second);
    return state.extents.erase(it);
  }

  // Keeps bytes read at start; what other extents held of the same bytes is cut from them (the
  // newer read wins). Then drops the extents used longest ago until the snapshot is within its
  // bound.
  void Keep(FileState& state, uint64_t start, std::string bytes) {
    const uint64_t end = start + bytes.size();
    auto it = FirstOverlap(state, start);
    if (it != state.extents.end() && it->first < start) {
      // Overlaps the new bytes from before: keep its head. (A new read never lies inside one
      // extent, which would have served it; were it so, the tail would simply be dropped.)
      std::string& head = it->second->bytes;
      held_ -= head.size() - (start - it->first);
      head.resize(start - it->first);
      ++it;
    }
    while (it != state.extents.end() && it->first < end) {
      Extent& extent = *it->second;
      if (extent.start + extent.bytes.size() <= end) {
        it = Erase(state, it);
        continue;
      }
      // Reaches beyond the new bytes: keep its tail, which now starts where they end.
      const Lru::iterator node = it->second;
      held_ -= end - extent.start;
      extent.bytes.erase(0, end - extent.start);
      extent.start = end;
      state.extents.erase(it);
      state.extents.emplace(end, node);
      break;
    }
    held_ += bytes.size();
    lru_.push_front(Extent{&state, start, std::move(bytes)});
    state.extents.emplace(start, lru_.begin());
    while (held_ > max_bytes_ && !lru_.empty()) {
      const Extent& oldest = lru_.back();
      FileState& owner = *oldest.owner;
      Erase(owner, owner.extents.find(oldest.start));
    }
  }

  size_t max_bytes_;
  size_t held_ = 0;
  uint64_t tick_ = 0;
  Lru lru_;
  std::list<FileState> states_;  // element addresses stay valid as it grows
  std::unordered_map<uint64_t, FileState*> by_serial_;
  std::map<FileKey, FileState*> by_identity_;
  uint64_t last_serial_ = 0;
  FileState* last_state_ = nullptr;
};

ReadSnapshot::ReadSnapshot(size_t max_bytes) {
  std::shared_ptr<ReadSnapshotCache>& running = Process().read_snapshot;
  if (running) return;
  running = std::make_shared<ReadSnapshotCache>(max_bytes);
  began_ = running;
}

ReadSnapshot::~ReadSnapshot() {
  // A process reset in between may have ended it already, or another one may run by now.
  std::shared_ptr<ReadSnapshotCache>& running = Process().read_snapshot;
  if (began_ && running == began_) running.reset();
}

bool ReadSnapshot::Active() { return Process().read_snapshot != nullptr; }

size_t SnapshotReadAt(RandomAccessFile& file, const cOpenFile& open, uint64_t offset, size_t n,
                      char* dest) {
  ReadSnapshotCache* running = Process().read_snapshot.get();
  if (running == nullptr) return file.ReadAt(offset, n, dest);
  return running->Read(file, open, offset, n, dest);
}

void SnapshotWriteAt(RandomAccessFile& file, const cOpenFile& open, uint64_t offset,
                     const char* data, size_t n) {
  ReadSnapshotCache* running = Process().read_snapshot.get();
  if (running == nullptr) return file.WriteAt(offset, data, n);
  try {
    file.WriteAt(offset, data, n);
  } catch (...) {
    running->Wrote(open, offset, nullptr, n);
    throw;
  }
  running->Wrote(open, offset, data, n);
}

}  // namespace brimvale
