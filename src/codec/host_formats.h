#ifndef BRIMVALE_CODEC_HOST_FORMATS_H_
#define BRIMVALE_CODEC_HOST_FORMATS_H_

// On-disk layout of the host's Business Basic files: the one place that names their offsets and
// widths, for the engine (physical, logical, keyed) and the host builder alike. All integers are
// big-endian; positions below are 1-based inside the block, record or buffer named, offsets are
// 0-based bytes of the physical file.
//
// Links file (KELDLNK\LINKSFILE): a sequence of 160-byte records
//   Pos  Width  Field
//   1    1      not interpreted (a blank)
//   2    79     link file name (trimmed)
//   81   1      not interpreted (a blank)
//   82   79     resolution file name (trimmed)
//   A final short record holds what it holds; a record with an empty link name is skipped.
//
// Directory file: a sequence of 32-byte entries
//   Pos  Width  Code  Field
//   1    10           logical name (trimmed of trailing NUL, tab, LF, CR, blank before comparing)
//   7    2      C     Flags (inside the name field, read both ways)
//   11   3      D     Position: first 512-byte block in the data file
//   14   2      C     RecordLength
//   16   1            FileType character
//   17   4      L     LastRecord
//   21   12           not interpreted
//
// Logical file area
//   A logical file starts at 512-byte block Position of its physical file. Record N (0 ..
//   LastRecord) is RecordLength bytes at offset N * RecordLength + Position * 512. Record 0 is the
//   header. Every offset is computed in signed 32 bits; overflow raises 6.
//
// Direct file ("L"), record zero (only the first 16 bytes are read and written)
//   Pos  Width  Code  Field
//   1    2      J     header marker, -2 in a new file (never tested)
//   3    4      L     free-list head: first deleted record; below 1 means empty
//   7    4      L     highest record number ever handed out
//   11   4      L     active record count, never below 0
//   15   2            reserved, carried through
//
// Direct file data record
//   Pos  Width  Code  Field
//   1    2      J     in-use marker: 1 or more in use, 0 or less deleted
//   3    4      L     (deleted records only) next deleted record, or the old head (-1 or 0)
//
// Index file ("I"): block N is the 512 bytes at (Position + N) * 512. Slot size S = key length + 4.
//
// Index header (block 0)
//   Pos  Width  Code  Field                         Read by the engine
//   1    2      C     slot size S                   yes
//   3    2      C     slots per block Int(508/S)    no
//   5    2      C     block limit                   no
//   7    2      C     next free block               no
//   9    2      C     root block                    yes
//   11   2      C     fill count                    no
//   13   2      C     duplicate keys (65535 = yes)  no
//   15   2            reserved
//
// Key block (blocks 1 and up)
//   Pos                    Width  Code  Field
//   1                      2      C     slot count, the sentinel included
//   3                      2      C     link: 0 interior; otherwise leaf, 65535 = last leaf, else
//                                       the next leaf's block number
//   5 + (k-1)*S            S-4          key of slot k (raw bytes)
//   5 + (k-1)*S + S-4      4      L     pointer of slot k: leaf -> data record (-1 = sentinel),
//                                       interior -> child block
//   The last slot of every level's rightmost block is the sentinel: S-4 bytes of 255.
//
// Cursor buffer Buff (544 bytes, owned by the caller)
//   Pos       Width  Code  Field
//   1-16      16           copy of index header positions 1-16 (slot size, root block)
//   17        1      B     current slot number in the current leaf
//   18        1      B     depth of the leaf level (root = 1)
//   17 + 2d   2      C     path: block visited at level d, d = 1 .. depth (19-20 .. 31-32)
//   33-544    512          the current block, byte for byte

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/error.h"

namespace brimvale {
namespace host_format {

inline constexpr int32_t kBlockSize = 512;

// Links file, at the root of the system share.
inline constexpr char kLinksFileName[] = "LINKSFILE";
inline constexpr size_t kLinksRecordLength = 160;
inline constexpr size_t kLinkFilePos = 2;
inline constexpr size_t kResolutionFilePos = 82;
inline constexpr size_t kLinksFieldWidth = 79;

// The data file beside a directory file: the directory file's path with its last two characters
// replaced by "DB" (D1\FILE12 -> D1\FILEDB).
inline std::string DataFilePath(const std::string& directory_path) {
  return directory_path.substr(0, directory_path.size() >= 2 ? directory_path.size() - 2 : 0) +
         "DB";
}

// Directory file entry.
inline constexpr size_t kEntryLength = 32;
inline constexpr size_t kEntryNamePos = 1;
inline constexpr size_t kEntryNameWidth = 10;
inline constexpr size_t kEntryFlagsPos = 7;
inline constexpr size_t kEntryFlagsWidth = 2;
inline constexpr size_t kEntryPositionPos = 11;
inline constexpr size_t kEntryPositionWidth = 3;
inline constexpr size_t kEntryRecordLengthPos = 14;
inline constexpr size_t kEntryRecordLengthWidth = 2;
inline constexpr size_t kEntryTypePos = 16;
inline constexpr size_t kEntryLastRecordPos = 17;
inline constexpr size_t kEntryLastRecordWidth = 4;
inline constexpr size_t kEntryReservedWidth = 12;

inline constexpr int32_t kBlockHeaderSize = 4;                       // slot count + link
inline constexpr int32_t kSlotRoom = kBlockSize - kBlockHeaderSize;  // 508
inline constexpr int32_t kPointerWidth = 4;
inline constexpr int32_t kMinSlotSize = kPointerWidth + 1;  // a key of at least 1 byte
inline constexpr int32_t kMaxSlotSize = kBlockSize;

// Direct file record zero.
inline constexpr int32_t kDirectHeaderSize = 16;
inline constexpr int32_t kDirectMarkerPos = 1;
inline constexpr int32_t kFreeHeadPos = 3;
inline constexpr int32_t kHighUsedPos = 7;
inline constexpr int32_t kActiveCountPos = 11;
inline constexpr int32_t kNewDirectMarker = -2;
inline constexpr int32_t kEmptyFreeList = -1;

// Direct file data record.
inline constexpr int32_t kInUsePos = 1;
inline constexpr int32_t kNextDeletedPos = 3;

// Index header.
inline constexpr int32_t kSlotSizePos = 1;
inline constexpr int32_t kSlotsPerBlockPos = 3;
inline constexpr int32_t kBlockLimitPos = 5;
inline constexpr int32_t kNextBlockPos = 7;
inline constexpr int32_t kRootBlockPos = 9;
inline constexpr int32_t kFillCountPos = 11;
inline constexpr int32_t kDuplicateKeysPos = 13;
inline constexpr int32_t kNewRootBlock = 1;
inline constexpr int32_t kNewNextBlock = 2;
inline constexpr int32_t kDuplicateKeysTrue = 65535;

// Key block.
inline constexpr int32_t kSlotCountPos = 1;
inline constexpr int32_t kLinkPos = 3;
inline constexpr int32_t kInteriorLink = 0;
inline constexpr int32_t kLastLeafLink = 65535;
inline constexpr int32_t kSentinelPointer = -1;
inline constexpr unsigned char kSentinelKeyByte = 255;
// The highest block number a leaf link can name (65535 is the last-leaf mark). Interior pointers
// are 4 bytes wide and may name any block within LastRecord.
inline constexpr int32_t kMaxBlockNumber = 65534;

// Cursor buffer.
inline constexpr int32_t kCursorLength = 544;
inline constexpr int32_t kCursorSlotPos = 17;
inline constexpr int32_t kCursorDepthPos = 18;
inline constexpr int32_t kCursorBlockPos = 33;
inline constexpr int32_t kMaxDepth = 7;
inline constexpr int32_t CursorPathPos(int32_t level) { return 17 + 2 * level; }

// Big-endian readers and writers over raw bytes; p points at the field's first byte.
inline int32_t Get1(const char* p) { return static_cast<unsigned char>(p[0]); }
inline int32_t Get2(const char* p) {
  return (static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]);
}
inline int32_t Get4(const char* p) {
  uint32_t v = (uint32_t{static_cast<unsigned char>(p[0])} << 24) |
               (uint32_t{static_cast<unsigned char>(p[1])} << 16) |
               (uint32_t{static_cast<unsigned char>(p[2])} << 8) |
               uint32_t{static_cast<unsigned char>(p[3])};
  return static_cast<int32_t>(v);
}
inline void Put1(char* p, int32_t v) { p[0] = static_cast<char>(v & 0xFF); }
inline void Put2(char* p, int32_t v) {
  p[0] = static_cast<char>((v >> 8) & 0xFF);
  p[1] = static_cast<char>(v & 0xFF);
}
inline void Put4(char* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<char>((u >> 24) & 0xFF);
  p[1] = static_cast<char>((u >> 16) & 0xFF);
  p[2] = static_cast<char>((u >> 8) & 0xFF);
  p[3] = static_cast<char>(u & 0xFF);
}

// Key order: memcmp's sign over n bytes as unsigned values. The 4- and 8-byte keys of real
// indexes compare as one big-endian word each, without a call.
template <class Word>
int CompareWords(const char* a, const char* b) {
  Word x;
  Word y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if constexpr (sizeof(Word) == 8) {
    x = __builtin_bswap64(x);
    y = __builtin_bswap64(y);
  } else {
    x = __builtin_bswap32(x);
    y = __builtin_bswap32(y);
  }
  return (x > y) - (x < y);
}
inline int CompareKeys(const char* a, const char* b, size_t n) {
  if (n == 8) return CompareWords<uint64_t>(a, b);
  if (n == 4) return CompareWords<uint32_t>(a, b);
  return std::memcmp(a, b, n);
}

// Byte offset of record RecordNumber: RecordNumber * RecordLength + Position * 512. Raises 6 on
// overflow.
inline int32_t RecordOffset(int32_t position, int32_t record_length, int32_t record_number) {
  return CheckedAdd32(CheckedMul32(record_number, record_length),
                      CheckedMul32(position, kBlockSize));
}

// Byte offset of a logical file's record zero: Position * 512. Raises 6 on overflow.
inline int32_t AreaOffset(int32_t position) { return CheckedMul32(position, kBlockSize); }

// Byte offset of index block n: (Position + n) * 512. Raises 6 on overflow.
inline int32_t BlockOffset(int32_t position, int32_t block) {
  return CheckedMul32(CheckedAdd32(position, block), kBlockSize);
}

// Slot k (1-based) of a block with slot size S: where its key and pointer start in the block.
inline int32_t SlotKeyOffset(int32_t slot_size, int32_t k) {
  return kBlockHeaderSize + (k - 1) * slot_size;
}
inline int32_t SlotPointerOffset(int32_t slot_size, int32_t k) {
  return kBlockHeaderSize + k * slot_size - kPointerWidth;
}

// Slots that fit a block: Int(508 / S).
inline constexpr int32_t SlotsThatFit(int32_t slot_size) { return kSlotRoom / slot_size; }

}  // namespace host_format
}  // namespace brimvale

#endif  // BRIMVALE_CODEC_HOST_FORMATS_H_
