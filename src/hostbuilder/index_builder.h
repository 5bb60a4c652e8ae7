#ifndef BRIMVALE_HOSTBUILDER_INDEX_BUILDER_H_
#define BRIMVALE_HOSTBUILDER_INDEX_BUILDER_H_

// Bulk-builds index files as the host maintains them (layout in codec/host_formats.h): a header
// block and a tree of 512-byte key blocks over sorted (key, record) pairs, with a chosen number of
// slots per block so that tests can force any depth. Leaves are chained left to right; the
// rightmost block of every level ends with the sentinel; an interior slot holds its child's last
// key.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/host_formats.h"
#include "hostbuilder/host_builder.h"

namespace brimvale::hostbuilder {

struct IndexEntry {
  std::string key;  // exactly key_length bytes
  int32_t record = 0;
};

struct IndexOptions {
  int32_t key_length = 8;
  int32_t leaf_fill = 0;      // slots per leaf, the sentinel included; 0 = as many as fit
  int32_t interior_fill = 0;  // slots per interior block; 0 = leaf_fill
  bool duplicate_keys = true;
  // Block numbering: root first (root = block 1, then each level left to right) or leaves first
  // (leaves from block 1 in chain order, the root last), so readers cannot rely on one order.
  bool root_first = true;
  // Check the layout invariants on the result (off only to build deliberately deep trees).
  bool check = true;
};

struct IndexImage {
  std::string bytes;   // header block followed by blocks 1 .. blocks
  int32_t blocks = 0;  // key blocks: the logical file's LastRecord
  int32_t depth = 0;   // root = 1
  int32_t root = 0;
  int32_t slot_size = 0;
  std::vector<int32_t> leaves;  // leaf block numbers in chain order
  // Block numbers per level, root level first, each level left to right.
  std::vector<std::vector<int32_t>> levels;

  // Offset of block n inside bytes.
  size_t BlockOffset(int32_t block) const {
    return static_cast<size_t>(block) * host_format::kBlockSize;
  }
};

// Builds the index. entries must be sorted by key (unsigned bytes); equal keys need
// duplicate_keys. Throws std::invalid_argument for unsorted input, a key of the wrong length, a
// fill outside 1 .. Int(508 / S) (interior fill at least 2) or more than 65534 blocks, and
// std::logic_error when the result breaks an invariant (with check on).
IndexImage BuildIndex(const std::vector<IndexEntry>& entries, const IndexOptions& options);

// Checks what an index image must satisfy to be read: slot geometry, key order within blocks
// and along the leaf chain, interior keys equal to their child's last key, all leaves at one
// depth of at most 7, the chain ending in a last-leaf link, the sentinel at the end of every
// level. Throws std::logic_error naming the first violation.
void CheckIndexImage(const IndexImage& image);

// Places the image into a data file at block position and adds its directory entry (type 'I',
// record length 512, LastRecord = the number of key blocks).
void PlaceIndex(DataFileBuilder& data_file, const std::string& name, int32_t position,
                const IndexImage& image);

}  // namespace brimvale::hostbuilder

#endif  // BRIMVALE_HOSTBUILDER_INDEX_BUILDER_H_
