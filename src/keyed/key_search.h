#ifndef BRIMVALE_KEYED_KEY_SEARCH_H_
#define BRIMVALE_KEYED_KEY_SEARCH_H_

// Key search over an index file (layout, cursor buffer and invariants in keyed/layout.h). The
// engine only reads index files and keeps no state: a position lives in the caller's cursor
// buffer Buff (544 bytes), which KFind and KLast initialise and KNext and KPrev continue from.
// Keys compare byte by byte as unsigned values; a shorter key sorts first when all compared bytes
// are equal. Rec reports a leaf pointer, the sentinel's -1 as 0 ("no key").
//
// Common failures. nullptr for LogicalFile raises -10 "iLreadFile" "LogicalFile parameter is
// undefined". Errors of the physical layer pass through; offsets that leave signed 32 bits raise
// 6. A damaged index raises kErrIndexDamaged (keyed/index_corruption.h, source = the operation)
// naming the file and the block: a slot size outside 5..512, a slot count of 0 or past the block,
// a tree deeper than 7 levels, a pointer or link outside 1 .. LastRecord (block numbers also stay
// below 65535), a leaf chain that loops, goes backwards in key order or reaches an interior block,
// an interior block whose keys all lie below the search key, or a parent that holds no slot for
// its child even on a path rebuilt from the root. Every walk is bounded by LastRecord blocks and
// nothing outside a block is read. A Buff given to KNext or KPrev that is shorter than 544 bytes
// raises 5; one whose cursor part names no slot of its block raises kErrIndexDamaged. KNext and
// KPrev leave Buff unchanged when they raise.

#include <cstdint>
#include <memory>
#include <string>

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
void KNext(const std::shared_ptr<cLogicalFile>& LogicalFile, std::string& Buff, std::string& Key,
           int32_t& Rec, bool& Orb);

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

// The key length: the header's slot size minus 4.
int32_t KLength(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_KEY_SEARCH_H_
