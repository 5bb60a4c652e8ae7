#include "hostbuilder/index_builder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "codec/host_formats.h"

namespace brimvale::hostbuilder {

namespace {

using namespace brimvale::host_format;

struct Slot {
  std::string key;
  int32_t pointer;  // leaf: record; interior: index of the child in the level below
};

using Level = std::vector<std::vector<Slot>>;  // blocks, left to right

Level Chunk(std::vector<Slot> slots, int32_t fill) {
  Level level;
  for (size_t i = 0; i < slots.size(); i += static_cast<size_t>(fill)) {
    size_t end = std::min(slots.size(), i + static_cast<size_t>(fill));
    level.emplace_back(std::make_move_iterator(slots.begin() + static_cast<ptrdiff_t>(i)),
                       std::make_move_iterator(slots.begin() + static_cast<ptrdiff_t>(end)));
  }
  return level;
}

int Compare(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  int order = std::memcmp(a.data(), b.data(), n);
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

[[noreturn]] void Invalid(const std::string& what) {
  throw std::invalid_argument("index builder: " + what);
}

[[noreturn]] void Broken(const std::string& what) {
  throw std::logic_error("index image: " + what);
}

}  // namespace

IndexImage BuildIndex(const std::vector<IndexEntry>& entries, const IndexOptions& options) {
  const int32_t key_length = options.key_length;
  if (key_length < 1 || key_length + kPointerWidth > kSlotRoom) Invalid("key length");
  const int32_t slot_size = key_length + kPointerWidth;
  const int32_t fit = SlotsThatFit(slot_size);
  const int32_t leaf_fill = options.leaf_fill == 0 ? fit : options.leaf_fill;
  const int32_t interior_fill = options.interior_fill == 0 ? leaf_fill : options.interior_fill;
  if (leaf_fill < 1 || leaf_fill > fit) Invalid("leaf fill");
  if (interior_fill < 2 || interior_fill > fit) Invalid("interior fill");

  std::vector<Slot> slots;
  slots.reserve(entries.size() + 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const IndexEntry& entry = entries[i];
    if (entry.key.size() != static_cast<size_t>(key_length)) Invalid("key of the wrong length");
    if (i > 0) {
      int order = Compare(entries[i - 1].key, entry.key);
      if (order > 0) Invalid("keys not sorted");
      if (order == 0 && !options.duplicate_keys) Invalid("duplicate key");
    }
    slots.push_back({entry.key, entry.record});
  }
  slots.push_back({std::string(static_cast<size_t>(key_length), '\xFF'), kSentinelPointer});

  // Levels from the leaves up; an interior slot names its child by index in the level below.
  std::vector<Level> levels;
  levels.push_back(Chunk(std::move(slots), leaf_fill));
  while (levels.back().size() > 1) {
    std::vector<Slot> parents;
    const Level& below = levels.back();
    for (size_t b = 0; b < below.size(); ++b) {
      parents.push_back({below[b].back().key, static_cast<int32_t>(b)});
    }
    levels.push_back(Chunk(std::move(parents), interior_fill));
  }
  std::reverse(levels.begin(), levels.end());  // root level first

  IndexImage image;
  image.depth = static_cast<int32_t>(levels.size());
  image.slot_size = slot_size;
  size_t total = 0;
  for (const Level& level : levels) total += level.size();
  if (total > static_cast<size_t>(kMaxBlockNumber)) Invalid("more than 65534 blocks");
  image.blocks = static_cast<int32_t>(total);

  // Block numbers per level.
  image.levels.resize(levels.size());
  int32_t next = 1;
  if (options.root_first) {
    for (size_t d = 0; d < levels.size(); ++d) {
      for (size_t b = 0; b < levels[d].size(); ++b) image.levels[d].push_back(next++);
    }
  } else {
    for (size_t d = levels.size(); d-- > 0;) {
      for (size_t b = 0; b < levels[d].size(); ++b) image.levels[d].push_back(next++);
    }
  }
  image.root = image.levels[0][0];
  image.leaves = image.levels.back();

  image.bytes.assign(static_cast<size_t>(total + 1) * kBlockSize, '\0');
  char* header = image.bytes.data();
  Put2(header + kSlotSizePos - 1, slot_size);
  Put2(header + kSlotsPerBlockPos - 1, fit);
  Put2(header + kBlockLimitPos - 1, image.blocks);
  Put2(header + kNextBlockPos - 1, image.blocks + 1);
  Put2(header + kRootBlockPos - 1, image.root);
  Put2(header + kFillCountPos - 1, leaf_fill);
  Put2(header + kDuplicateKeysPos - 1, options.duplicate_keys ? kDuplicateKeysTrue : 0);

  for (size_t d = 0; d < levels.size(); ++d) {
    const bool leaf_level = d + 1 == levels.size();
    for (size_t b = 0; b < levels[d].size(); ++b) {
      const std::vector<Slot>& block_slots = levels[d][b];
      char* block = image.bytes.data() + image.BlockOffset(image.levels[d][b]);
      Put2(block + kSlotCountPos - 1, static_cast<int32_t>(block_slots.size()));
      int32_t link = kInteriorLink;
      if (leaf_level) link = b + 1 < levels[d].size() ? image.levels[d][b + 1] : kLastLeafLink;
      Put2(block + kLinkPos - 1, link);
      for (size_t k = 0; k < block_slots.size(); ++k) {
        int32_t slot = static_cast<int32_t>(k) + 1;
        std::memcpy(block + SlotKeyOffset(slot_size, slot), block_slots[k].key.data(),
                    static_cast<size_t>(key_length));
        int32_t pointer = leaf_level
                              ? block_slots[k].pointer
                              : image.levels[d + 1][static_cast<size_t>(block_slots[k].pointer)];
        Put4(block + SlotPointerOffset(slot_size, slot), pointer);
      }
    }
  }
  if (options.check) CheckIndexImage(image);
  return image;
}

void CheckIndexImage(const IndexImage& image) {
  const std::string& bytes = image.bytes;
  if (bytes.size() < kBlockSize || bytes.size() % kBlockSize != 0) Broken("not whole blocks");
  const int32_t blocks = static_cast<int32_t>(bytes.size() / kBlockSize) - 1;
  const char* header = bytes.data();
  const int32_t slot_size = Get2(header + kSlotSizePos - 1);
  if (slot_size < kMinSlotSize || slot_size > kMaxSlotSize) Broken("slot size");
  const size_t key_length = static_cast<size_t>(slot_size - kPointerWidth);
  const std::string sentinel(key_length, '\xFF');
  const int32_t root = Get2(header + kRootBlockPos - 1);

  std::vector<bool> seen(static_cast<size_t>(blocks) + 1, false);
  std::vector<int32_t> leaves_in_order;
  std::vector<int32_t> rightmost_per_level;
  int32_t leaf_depth = 0;

  auto block_at = [&](int32_t n) -> const char* {
    if (n < 1 || n > blocks) Broken("block number " + std::to_string(n) + " outside the file");
    if (seen[static_cast<size_t>(n)]) Broken("block " + std::to_string(n) + " reached twice");
    seen[static_cast<size_t>(n)] = true;
    return bytes.data() + static_cast<size_t>(n) * kBlockSize;
  };
  auto key_of = [&](const char* block, int32_t k) {
    return std::string(block + SlotKeyOffset(slot_size, k), key_length);
  };

  // Returns the block's last key.
  std::function<std::string(int32_t, int32_t, bool)> visit = [&](int32_t n, int32_t level,
                                                                 bool rightmost) {
    if (level > kMaxDepth) Broken("deeper than 7 levels");
    const char* block = block_at(n);
    int32_t count = Get2(block + kSlotCountPos - 1);
    if (count < 1 || count > SlotsThatFit(slot_size))
      Broken("slot count of block " + std::to_string(n));
    for (int32_t k = 2; k <= count; ++k) {
      if (Compare(key_of(block, k - 1), key_of(block, k)) > 0) {
        Broken("keys out of order in block " + std::to_string(n));
      }
    }
    std::string last = key_of(block, count);
    if (rightmost && last != sentinel) Broken("no sentinel in block " + std::to_string(n));
    int32_t link = Get2(block + kLinkPos - 1);
    if (link != kInteriorLink) {
      if (leaf_depth == 0) leaf_depth = level;
      if (leaf_depth != level) Broken("leaves at different depths");
      if (rightmost && Get4(block + SlotPointerOffset(slot_size, count)) != kSentinelPointer) {
        Broken("sentinel pointer not -1");
      }
      leaves_in_order.push_back(n);
      return last;
    }
    for (int32_t k = 1; k <= count; ++k) {
      int32_t child = Get4(block + SlotPointerOffset(slot_size, k));
      std::string child_last = visit(child, level + 1, rightmost && k == count);
      if (child_last != key_of(block, k)) {
        Broken("interior key of block " + std::to_string(n) + " differs from its child's last");
      }
    }
    return last;
  };
  visit(root, 1, true);

  // The chain must visit the leaves in tree order, keys ascending across blocks.
  for (size_t i = 0; i < leaves_in_order.size(); ++i) {
    const char* block = bytes.data() + static_cast<size_t>(leaves_in_order[i]) * kBlockSize;
    int32_t link = Get2(block + kLinkPos - 1);
    int32_t expected = i + 1 < leaves_in_order.size() ? leaves_in_order[i + 1] : kLastLeafLink;
    if (link != expected)
      Broken("leaf chain breaks at block " + std::to_string(leaves_in_order[i]));
    if (i + 1 < leaves_in_order.size()) {
      const char* next = bytes.data() + static_cast<size_t>(expected) * kBlockSize;
      int32_t count = Get2(block + kSlotCountPos - 1);
      if (Compare(key_of(block, count), key_of(next, 1)) > 0) Broken("chain order");
    }
  }
  for (int32_t n = 1; n <= blocks; ++n) {
    if (!seen[static_cast<size_t>(n)]) Broken("block " + std::to_string(n) + " unreachable");
  }
}

void PlaceIndex(DataFileBuilder& data_file, const std::string& name, int32_t position,
                const IndexImage& image) {
  data_file.PlaceLogical({.name = name,
                          .type = 'I',
                          .position = position,
                          .record_length = kBlockSize,
                          .last_record = image.blocks},
                         image.bytes);
}

}  // namespace brimvale::hostbuilder
