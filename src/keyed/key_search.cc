#include "keyed/key_search.h"

#include <array>
#include <cstring>
#include <vector>

#include "codec/host_formats.h"
#include "keyed/index_corruption.h"
#include "keyed/logical_file_argument.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

using namespace keyed;
using namespace host_format;

char* CursorPath(char* buff, int32_t level) { return buff + CursorPathPos(level) - 1; }
int32_t PathEntry(const char* buff, int32_t level) { return Get2(buff + CursorPathPos(level) - 1); }

// The checks every reader of host bytes makes before trusting them. Each one raises the damaged
// index error naming the file and the block concerned.
class IndexReader {
 public:
  IndexReader(const cLogicalFile& file, const char* source, bool& orb)
      : file_(file), source_(source), orb_(orb) {}

  // Inlined into each check: a damaged index raises on every key operation, and a call that does
  // not return is one more frame to unwind (and, under the address sanitizer, one more stack
  // unpoisoning) on each raise.
  [[noreturn]] [[gnu::always_inline]] void Damaged(int32_t block) const {
    throw IndexDamagedError(file_, block, source_);
  }

  // Reads the 512-byte header block into dest and returns its slot size, checked.
  int32_t ReadHeader(char* dest) {
    iReadFileInto(file_.OpenFile, kBlockSize, BlockOffset(file_.Position, 0), orb_, dest);
    return SlotSize(dest);
  }

  int32_t SlotSize(const char* header) const {
    int32_t slot_size = Get2(header + kSlotSizePos - 1);
    if (!SlotSizeFits(slot_size)) Damaged(0);
    return slot_size;
  }

  // A block number that a pointer, link or path entry may hold; a bad one names the block that
  // holds it (0 for the header). Interior pointers are 4 bytes wide: any block within LastRecord
  // is one.
  void CheckBlockNumber(int32_t block, int32_t holder) const {
    if (!InRange(block)) Damaged(holder);
  }
  bool InRange(int32_t block) const { return block >= 1 && block <= file_.LastRecord; }

  void ReadBlock(int32_t block, char* dest, int32_t holder) {
    CheckBlockNumber(block, holder);
    iReadFileInto(file_.OpenFile, kBlockSize, BlockOffset(file_.Position, block), orb_, dest);
  }

  // The slot count of a block, checked to name at least one slot and to fit the block.
  int32_t SlotCount(const char* block_bytes, int32_t slot_size, int32_t block) const {
    int32_t count = SlotCountIfValid(block_bytes, slot_size);
    if (count == 0) Damaged(block);
    return count;
  }

  const cLogicalFile& file() const { return file_; }

 private:
  const cLogicalFile& file_;
  const char* source_;
  bool& orb_;
};

int32_t Link(const char* block) { return Get2(block + kLinkPos - 1); }
const char* SlotKey(const char* block, int32_t slot_size, int32_t k) {
  return block + SlotKeyOffset(slot_size, k);
}
int32_t SlotPointer(const char* block, int32_t slot_size, int32_t k) {
  return Get4(block + SlotPointerOffset(slot_size, k));
}
int32_t Reported(int32_t pointer) { return pointer == kSentinelPointer ? 0 : pointer; }

enum class Descent { kLeaf, kOutOfRange, kPastLastLeaf };

struct DescentResult {
  Descent outcome = Descent::kLeaf;
  int32_t slot = 0;
  int32_t depth = 0;
  int32_t pointer = 0;  // of the slot found
  int32_t leaf = 0;     // the block the scan stopped in, in full (the path keeps 2 bytes of it)
};

// From the root in buff's header copy down to the first slot whose key is not below key (KL
// bytes), following leaf links where a leaf's keys all lie below it. Path entries and the
// current block are kept in buff. A block number above LastRecord stops the descent with
// kOutOfRange when out_of_range_is_damage is false.
DescentResult Descend(IndexReader& reader, char* buff, int32_t slot_size, const char* key,
                      bool out_of_range_is_damage) {
  const cLogicalFile& file = reader.file();
  const size_t key_length = static_cast<size_t>(slot_size - kPointerWidth);
  char* block = CursorBlock(buff);
  DescentResult result;
  int32_t rec = Get2(buff + kRootBlockPos - 1);
  int32_t link = kInteriorLink;
  int32_t hops = 0;
  int32_t k = 0;
  int32_t holder = 0;
  while (link == kInteriorLink) {
    if (rec > file.LastRecord && !out_of_range_is_damage) {
      result.outcome = Descent::kOutOfRange;
      return result;
    }
    if (++result.depth > kMaxDepth) reader.Damaged(holder);
    reader.ReadBlock(rec, block, holder);
    Put2(CursorPath(buff, result.depth), rec);
    int32_t current = rec;
    int32_t count = reader.SlotCount(block, slot_size, current);
    link = Link(block);
    k = 1;
    for (;;) {
      if (k > count) {
        if (link == kLastLeafLink) {
          result.outcome = Descent::kPastLastLeaf;
          result.leaf = current;
          return result;
        }
        // An interior block must end with a key not below any key (the sentinel on the right).
        if (link == kInteriorLink) reader.Damaged(current);
        if (++hops > file.LastRecord || link == current) reader.Damaged(current);
        reader.ReadBlock(link, block, current);
        current = link;
        Put2(CursorPath(buff, result.depth), current);
        count = reader.SlotCount(block, slot_size, current);
        link = Link(block);
        if (link == kInteriorLink) reader.Damaged(current);
        k = 1;
        continue;
      }
      if (CompareKeys(key, SlotKey(block, slot_size, k), key_length) <= 0) break;
      ++k;
    }
    rec = SlotPointer(block, slot_size, k);
    holder = current;
  }
  result.slot = k;
  result.pointer = rec;
  result.leaf = holder;
  return result;
}

// Block numbers of a cursor's path, levels 1 .. depth, in full: Buff's path entries are 2 bytes
// wide, so a block beyond 65535 is known in full only from the pointer that led to it.
using FullPath = std::array<int32_t, kMaxDepth + 1>;

// Finds the path from the root to the cursor's leaf again, descending by the leaf's last key:
// at each level the candidates are the slots equal to that key and the first one above it
// (duplicates can spread one key over several children). Writes path entries 1 .. depth, in
// Buff and in full into path. The leaf is known by its 2-byte path entry.
class PathRebuilder {
 public:
  PathRebuilder(IndexReader& reader, char* buff, int32_t slot_size, int32_t depth, FullPath& path)
      : reader_(reader),
        buff_(buff),
        slot_size_(slot_size),
        depth_(depth),
        leaf_(PathEntry(buff, depth)),
        path_(path),
        scratch_(static_cast<size_t>(kBlockSize) * static_cast<size_t>(depth)) {
    const char* block = CursorBlock(buff);
    int32_t count = Get2(block + kSlotCountPos - 1);
    last_key_ = SlotKey(block, slot_size, count);
  }

  // Raises the damaged index error when no path leads to the leaf.
  void Rebuild() {
    int32_t root = Get2(buff_ + kRootBlockPos - 1);
    if (!Search(root, 1, 0)) reader_.Damaged(leaf_);
    Put2(CursorPath(buff_, 1), root);
    path_[1] = root;
  }

 private:
  bool Search(int32_t block_number, int32_t level, int32_t holder) {
    if (level == depth_) return (block_number & 0xFFFF) == leaf_;
    if (++reads_ > reader_.file().LastRecord) reader_.Damaged(block_number);
    char* block = scratch_.data() + static_cast<size_t>(level - 1) * kBlockSize;
    reader_.ReadBlock(block_number, block, holder);
    int32_t count = reader_.SlotCount(block, slot_size_, block_number);
    if (Link(block) != kInteriorLink) return false;
    const size_t key_length = static_cast<size_t>(slot_size_ - kPointerWidth);
    for (int32_t k = 1; k <= count; ++k) {
      int32_t order = CompareKeys(SlotKey(block, slot_size_, k), last_key_, key_length);
      if (order < 0) continue;
      int32_t child = SlotPointer(block, slot_size_, k);
      if (Search(child, level + 1, block_number)) {
        Put2(CursorPath(buff_, level + 1), child);
        path_[level + 1] = child;
        return true;
      }
      if (order > 0) break;
    }
    return false;
  }

  IndexReader& reader_;
  char* buff_;
  int32_t slot_size_;
  int32_t depth_;
  int32_t leaf_;
  FullPath& path_;
  const char* last_key_;
  std::vector<char> scratch_;
  int32_t reads_ = 0;
};

// The cursor part of a Buff handed back by the caller, checked against its own block.
struct Cursor {
  char* buff = nullptr;
  int32_t slot_size = 0;
  int32_t depth = 0;
  int32_t slot = 0;
  int32_t count = 0;
};

Cursor OpenCursor(IndexReader& reader, std::string& Buff) {
  if (Buff.size() < static_cast<size_t>(kCursorLength)) RaiseStandard(kErrInvalidCall);
  Cursor cursor;
  cursor.buff = Buff.data();
  cursor.slot_size = reader.SlotSize(cursor.buff);
  cursor.depth = Get1(cursor.buff + kCursorDepthPos - 1);
  if (!DepthFits(cursor.depth)) reader.Damaged(0);
  int32_t current = PathEntry(cursor.buff, cursor.depth);
  cursor.count = reader.SlotCount(CursorBlock(cursor.buff), cursor.slot_size, current);
  cursor.slot = Get1(cursor.buff + kCursorSlotPos - 1);
  if (cursor.slot < 1 || cursor.slot > cursor.count) reader.Damaged(current);
  return cursor;
}

// Puts kLength bytes back from their copy unless the operation completes: a raise unwinds through
// the guard, so the caller's buffer is left as it was without a catch and a rethrow.
template <size_t kLength>
class RestoreGuard {
 public:
  explicit RestoreGuard(char* bytes) : bytes_(bytes) { std::memcpy(saved_, bytes, kLength); }
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;
  ~RestoreGuard() {
    if (!done_) Restore();
  }
  void Restore() { std::memcpy(bytes_, saved_, kLength); }
  void Done() { done_ = true; }
  const char* saved() const { return saved_; }

 private:
  char* bytes_;
  char saved_[kLength];
  bool done_ = false;
};

using CursorGuard = RestoreGuard<static_cast<size_t>(kCursorLength)>;

// One step back from the cursor (KPrev, and KLast from the sentinel). path holds the cursor's path
// in full where the caller knows it (KLast), else Buff's entries. When the step does not complete
// (no previous key, or an error) Buff is left exactly as it was.
void StepBack(IndexReader& reader, Cursor cursor, FullPath path, std::string& Key, int32_t& Rec) {
  char* buff = cursor.buff;
  const int32_t slot_size = cursor.slot_size;
  if (cursor.slot > 1) {
    TakeSlot(buff, slot_size, cursor.slot - 1, Key, Rec);
    return;
  }

  CursorGuard guard(buff);
  char* block = CursorBlock(buff);
  bool rebuilt = false;
  int32_t level;
  int32_t i;
  for (;;) {
    level = cursor.depth;
    i = 1;
    bool matched = true;
    while (i == 1) {
      if (--level == 0) {
        Rec = 0;
        return;  // the guard puts Buff back as it was
      }
      // The parent's slot for this block: its last slot with the pointer naming this block.
      char expected[kBlockSize];
      int32_t count = Get2(block + kSlotCountPos - 1);
      std::memcpy(expected, SlotKey(block, slot_size, count), static_cast<size_t>(slot_size));
      Put4(expected + slot_size - kPointerWidth, path[level + 1]);

      // Until the path is rebuilt, an entry that names no parent (out of range, or a block that
      // is no key block) is a stale or shortened entry, not damage.
      int32_t parent = path[level];
      int32_t parent_count = 0;
      if (rebuilt || reader.InRange(parent)) {
        reader.ReadBlock(parent, block, path[level + 1]);
        parent_count = rebuilt ? reader.SlotCount(block, slot_size, parent)
                               : SlotCountIfValid(block, slot_size);
      }
      i = 0;
      if (parent_count > 0 && Link(block) == kInteriorLink) {
        for (int32_t k = parent_count; k >= 1; --k) {
          if (CompareKeys(SlotKey(block, slot_size, k), expected, static_cast<size_t>(slot_size)) ==
              0) {
            i = k;
            break;
          }
        }
      }
      if (i == 0) {
        if (rebuilt) reader.Damaged(parent);
        matched = false;
        break;
      }
    }
    if (matched) break;
    // The path still names the parents of an earlier leaf, or a block beyond what its 2-byte
    // entries hold: find the real ones and climb again.
    guard.Restore();
    PathRebuilder(reader, buff, slot_size, cursor.depth, path).Rebuild();
    rebuilt = true;
  }

  const int32_t from_leaf = path[cursor.depth];
  while (level < cursor.depth) {
    int32_t child = SlotPointer(block, slot_size, i - 1);
    reader.ReadBlock(child, block, path[level]);
    ++level;
    path[level] = child;
    Put2(CursorPath(buff, level), child);
    int32_t count = reader.SlotCount(block, slot_size, child);
    bool leaf = Link(block) != kInteriorLink;
    if (leaf != (level == cursor.depth)) reader.Damaged(child);
    i = count + 1;
  }
  // The leaf on the left must chain to the leaf we came from.
  if (Link(block) != from_leaf) reader.Damaged(path[cursor.depth]);
  TakeSlot(buff, slot_size, i - 1, Key, Rec);
  guard.Done();
}

// The cursor's path as Buff holds it.
FullPath PathOf(const char* buff, int32_t depth) {
  FullPath path{};
  for (int32_t level = 1; level <= depth; ++level) path[level] = PathEntry(buff, level);
  return path;
}

// A new cursor (KFind, KLast): Buff padded with zero bytes to its length and starting with the
// header block, read and checked first so that a failing read leaves Buff as it was. Returns the
// slot size.
int32_t StartCursor(IndexReader& reader, std::string& Buff) {
  char header[kBlockSize];
  const int32_t slot_size = reader.ReadHeader(header);
  if (Buff.size() < static_cast<size_t>(kCursorLength)) Buff.resize(kCursorLength, '\0');
  std::memcpy(Buff.data(), header, kBlockSize);
  return slot_size;
}

}  // namespace

namespace keyed {

void KNextChecked(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff,
                  std::string& Key, int32_t& Rec, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  IndexReader reader(file, "KNext", Orb);
  Cursor cursor = OpenCursor(reader, Buff);
  char* buff = cursor.buff;
  const int32_t slot_size = cursor.slot_size;
  int32_t i = cursor.slot;
  if (i == cursor.count) {
    char* block = CursorBlock(buff);
    int32_t current = PathEntry(buff, cursor.depth);
    int32_t link = Link(block);
    if (link == kLastLeafLink) {
      Rec = 0;
      return;
    }
    if (link == kInteriorLink) reader.Damaged(current);
    reader.CheckBlockNumber(link, current);

    // The leaf is kept to check the chain's order, and put back if the next leaf is damaged.
    RestoreGuard<static_cast<size_t>(kBlockSize)> guard(block);
    const char* saved = guard.saved();
    const size_t key_length = static_cast<size_t>(slot_size - kPointerWidth);
    reader.ReadBlock(link, block, current);
    reader.SlotCount(block, slot_size, link);
    if (Link(block) == kInteriorLink) reader.Damaged(link);
    // A leaf that links to itself reads back byte for byte. (The path entry cannot tell: it
    // holds only the low 2 bytes of a leaf reached by a 4-byte pointer.)
    if (std::memcmp(block, saved, kBlockSize) == 0) reader.Damaged(link);
    // A chain that turns back to smaller keys has looped or is cross-linked.
    if (CompareKeys(SlotKey(block, slot_size, 1), SlotKey(saved, slot_size, cursor.count),
                    key_length) < 0) {
      reader.Damaged(link);
    }
    guard.Done();
    Put2(CursorPath(buff, cursor.depth), link);
    i = 0;
  }
  TakeSlot(buff, slot_size, i + 1, Key, Rec);
}

}  // namespace keyed

void KFind(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  IndexReader reader(file, "KFind", Orb);
  const int32_t slot_size = StartCursor(reader, Buff);
  const size_t key_length = static_cast<size_t>(slot_size - kPointerWidth);
  Key.resize(key_length, '\0');
  char* buff = Buff.data();

  DescentResult found = Descend(reader, buff, slot_size, Key.data(), false);
  if (found.outcome == Descent::kOutOfRange) {
    CurrentPlatform().CriticalMessage(
        "Index is returning information out of Range.  File: " + file.FileName +
            " LastRec: " + SignedBlank(file.LastRecord),
        kApplicationTitle);
    Rec = 0;
    return;
  }
  if (found.outcome == Descent::kPastLastLeaf) {
    Rec = 0;
    return;
  }
  const char* candidate = SlotKey(CursorBlock(buff), slot_size, found.slot);
  int32_t rec = Reported(found.pointer);
  if (CompareKeys(Key.data(), candidate, key_length) < 0) {
    rec = Checked32(-int64_t{rec});
    Key.assign(candidate, key_length);
  }
  Rec = rec;
  Put1(buff + kCursorSlotPos - 1, found.slot);
  Put1(buff + kCursorDepthPos - 1, found.depth);
}

void KPrev(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  IndexReader reader(file, "KPrev", Orb);
  Cursor cursor = OpenCursor(reader, Buff);
  StepBack(reader, cursor, PathOf(cursor.buff, cursor.depth), Key, Rec);
}

void KLast(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  IndexReader reader(file, "KLast", Orb);
  const int32_t slot_size = StartCursor(reader, Buff);
  char* buff = Buff.data();
  char* block = CursorBlock(buff);

  int32_t rec = Get2(buff + kRootBlockPos - 1);
  int32_t holder = 0;
  int32_t depth = 0;
  int32_t count = 0;
  FullPath path{};
  for (;;) {
    if (++depth > kMaxDepth) reader.Damaged(holder);
    reader.ReadBlock(rec, block, holder);
    Put2(CursorPath(buff, depth), rec);
    path[depth] = rec;
    count = reader.SlotCount(block, slot_size, rec);
    if (Link(block) != kInteriorLink) break;
    holder = rec;
    rec = SlotPointer(block, slot_size, count);
  }
  // Stand on the sentinel and step back: this also finds the last key when the rightmost leaf
  // holds nothing but the sentinel.
  Put1(buff + kCursorSlotPos - 1, count);
  Put1(buff + kCursorDepthPos - 1, depth);
  StepBack(reader, Cursor{buff, slot_size, depth, count, count}, path, Key, Rec);
}

int32_t KCount(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  IndexReader reader(file, "KCount", Orb);
  char cursor[kCursorLength] = {};
  int32_t slot_size = reader.ReadHeader(cursor);
  const char lowest_key[kBlockSize] = {};
  DescentResult first = Descend(reader, cursor, slot_size, lowest_key, true);

  char* block = CursorBlock(cursor);
  int32_t current = first.leaf;
  int64_t total = 0;
  int32_t leaves = 1;
  for (;;) {
    total += Get2(block + kSlotCountPos - 1);  // checked by the read that brought the block
    int32_t link = Link(block);
    if (link == kLastLeafLink) break;
    if (link == kInteriorLink || link == current || ++leaves > file.LastRecord) {
      reader.Damaged(current);
    }
    reader.ReadBlock(link, block, current);
    current = link;
    reader.SlotCount(block, slot_size, current);
  }
  return Checked32(total - 1);
}

int32_t KLength(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  // The slot size as read: nothing is walked, so nothing is judged damaged here.
  char header[kBlockSize];
  iReadFileInto(file.OpenFile, kBlockSize, BlockOffset(file.Position, 0), Orb, header);
  return Get2(header + kSlotSizePos - 1) - kPointerWidth;
}

}  // namespace brimvale
