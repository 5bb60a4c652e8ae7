#ifndef BRIMVALE_KEYED_KEY_SEARCH_H_
#define BRIMVALE_KEYED_KEY_SEARCH_H_

// Key search over an index file (layout, cursor buffer and invariants in codec/host_formats.h). The
// engine only reads index files and keeps no state: a position lives in the caller's cursor
// buffer Buff (544 bytes), which KFind and KLast initialise and KNext and KPrev continue from.
// Keys compare byte by byte as unsigned values; a shorter key sorts first when all compared bytes
// are equal. Rec reports a leaf pointer, the sentinel's -1 as 0 ("no key").
//
// Common failures. nullptr for LogicalFile raises -10 "iLreadFile" "LogicalFile parameter is
// undefined". Errors of the physical layer pass through; offsets that leave signed 32 bits raise
// 6. A damaged index raises (in every operation but KLength, which walks nothing) kErrIndexDamaged
// (keyed/index_corruption.h, source = the operation) naming the file and the block: a slot size
// outside 5..512, a slot count of 0 or past the block, a tree deeper than 7 levels, a pointer or
// link outside 1 .. LastRecord (interior pointers are 4 bytes wide and may name blocks beyond
// 65535; links, the root and Buff's path entries hold 2 bytes, and a path entry keeps the low 2
// bytes of a larger block number), a leaf chain that loops, goes backwards in key order or reaches
// an interior block, an interior block whose keys all lie below the search key, or a parent that
// holds no slot for its child even on a path rebuilt from the root. Every walk is bounded by
// LastRecord blocks and nothing outside a block is read. A Buff given to KNext or KPrev that is
// shorter than 544 bytes raises 5; one whose cursor part names no slot of its block raises
// kErrIndexDamaged. KNext and KPrev leave Buff unchanged when they raise.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "codec/host_formats.h"
#include "logical/c_logical_file.h"

namespace brimvale {

// Positions on the first key not below Key. Key is cut or padded with zero bytes to the key
// length. Exact match: Rec = its record (the first of equal keys). Otherwise Rec = minus the
// record of the next greater key and Key = that key; above every key this is the sentinel (Rec
// 0, Key all 255). Buff is padded with zero bytes to 544 and takes the header and the cursor.
// A block number above LastRecord met while descending shows the critical message "Index is
// returning information out of Range.  File: <FileName> LastRec: <LastRecord>" and returns Rec 0
// (Buff's cursor bytes 17-18 are then not set); it is not raised.
void KFind(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb);

// The key after the cursor into Key and Rec. At the sentinel of the last leaf: Rec 0, Key and
// Buff unchanged. Reads nothing inside a leaf; crossing to the next leaf reads that one block.
// (Inline: a step inside the leaf is the hot path of every key walk.)
inline void KNext(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff,
                  std::string& Key, int32_t& Rec, bool& Orb);

// The key before the cursor into Key and Rec. On the first key of the index: Rec 0 and Buff
// exactly as it was (Key then has no meaning). Reads nothing inside a leaf; from the first slot
// of a leaf it climbs to the parent and descends on the left. When the cursor's path no longer
// names the leaf's parents (KNext or KFind crossed to a leaf under another parent), the path is
// rebuilt from the root first.
void KPrev(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb);

// Positions on the last key (the one before the sentinel) and returns it in Key and Rec. On an
// empty index: Rec 0, Key unchanged, and the cursor stands on the sentinel.
void KLast(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb);

// The number of keys (the sentinel not counted): the slot counts of all leaves, from the leftmost
// along the chain, minus 1. Uses a private cursor.
int32_t KCount(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb);

// The key length: the header's slot size minus 4, as read (-4 to 65531; no damage check).
int32_t KLength(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb);

namespace keyed {

// KNext past the step inside the leaf: checks the whole cursor, then steps or crosses to the
// next leaf (or raises). Same contract as KNext.
void KNextChecked(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff,
                  std::string& Key, int32_t& Rec, bool& Orb);

// Copies n bytes (n <= 512) with fixed-size moves for the short keys of real indexes.
inline void CopyKey(char* dest, const char* src, size_t n) {
  if (n == 8) [[likely]] {
    std::memcpy(dest, src, 8);
  } else if (n > 8 && n <= 16) {
    std::memcpy(dest, src, 8);
    std::memcpy(dest + n - 8, src + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(dest, src, 4);
    std::memcpy(dest + n - 4, src + n - 4, 4);
  } else {
    std::memcpy(dest, src, n);
  }
}

// The rules the bytes of a header, a block and a cursor must meet before they are trusted; every
// check of the key operations uses these.
// (Each range is one unsigned comparison: the in-leaf KNext step makes these per key.)
inline bool SlotSizeFits(int32_t slot_size) {
  return static_cast<uint32_t>(slot_size - host_format::kMinSlotSize) <=
         static_cast<uint32_t>(host_format::kMaxSlotSize - host_format::kMinSlotSize);
}
inline bool DepthFits(int32_t depth) {
  return static_cast<uint32_t>(depth - 1) < static_cast<uint32_t>(host_format::kMaxDepth);
}
// The slot count of a block, 0 when it does not fit: count <= Int(508 / S), without a division.
inline int32_t SlotCountIfValid(const char* block, int32_t slot_size) {
  const int32_t count = host_format::Get2(block + host_format::kSlotCountPos - 1);
  return count < 1 || count * slot_size > host_format::kSlotRoom ? 0 : count;
}

inline char* CursorBlock(char* buff) { return buff + host_format::kCursorBlockPos - 1; }

// Key and Rec from slot k of the cursor's block; the slot becomes the cursor's.
inline void TakeSlot(char* buff, int32_t slot_size, int32_t k, std::string& Key, int32_t& Rec) {
  using namespace host_format;
  const char* slot_key = CursorBlock(buff) + kBlockHeaderSize + (k - 1) * slot_size;
  const auto key_length = static_cast<size_t>(slot_size - kPointerWidth);
  const int32_t pointer = Get4(slot_key + key_length);
  Rec = pointer == kSentinelPointer ? 0 : pointer;
  Put1(buff + kCursorSlotPos - 1, k);
  // The key last: nothing read above has to survive a call that copies it.
  if (Key.size() == key_length) [[likely]] {
    CopyKey(Key.data(), slot_key, key_length);
  } else {
    Key.assign(slot_key, key_length);
  }
}

}  // namespace keyed

inline void KNext(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff,
                  std::string& Key, int32_t& Rec, bool& Orb) {
  using namespace keyed;
  using namespace host_format;
  // A step inside the leaf, on a cursor that meets the rules the checked path raises on: anything
  // else (the last slot of a leaf, a damaged cursor) takes the checked path, so that no value of
  // this step lives across a call and a caller's loop keeps them in registers.
  if (LogicalFile && Buff.size() >= static_cast<size_t>(kCursorLength)) [[likely]] {
    char* buff = Buff.data();
    const int32_t slot_size = Get2(buff + kSlotSizePos - 1);
    const int32_t slot = Get1(buff + kCursorSlotPos - 1);
    // (A Key of another length takes the checked path too, which assigns it: here it is copied.)
    if (SlotSizeFits(slot_size) && DepthFits(Get1(buff + kCursorDepthPos - 1)) && slot != 0 &&
        slot < SlotCountIfValid(CursorBlock(buff), slot_size) &&
        Key.size() == static_cast<size_t>(slot_size - kPointerWidth)) [[likely]] {
      TakeSlot(buff, slot_size, slot + 1, Key, Rec);
      return;
    }
  }
  KNextChecked(LogicalFile, Buff, Key, Rec, Orb);
}

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_KEY_SEARCH_H_
