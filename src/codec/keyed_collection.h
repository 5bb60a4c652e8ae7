#ifndef BRIMVALE_CODEC_KEYED_COLLECTION_H_
#define BRIMVALE_CODEC_KEYED_COLLECTION_H_

// The keyed collection behind cLinks, cOpenFiles, cLogicalFiles and clnLines: items in insertion
// order, 1-based positions, an optional text key per item compared without regard to letter case.
// Every failing call raises and changes nothing:
//   Item/Remove with a missing key            -> 5   "Invalid procedure call or argument"
//   Item/Remove with a position out of range  -> 9   "Subscript out of range"
//   Add with a key already present            -> 457 "This key is already associated ..."

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace brimvale {

// Folds ASCII letters to upper case; bytes above 127 are compared as they are.
std::string FoldKey(std::string_view key);

// Hash and equality of keys without regard to ASCII letter case.
inline unsigned char FoldByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
struct FoldedKeyHash {
  using is_transparent = void;  // looked up by string_view without a copy
  // Keys are short names and paths, hashed eight bytes at a time. Clearing bit 5 of every byte
  // folds 'a'-'z' onto 'A'-'Z' (and a few symbols onto others, which only adds collisions that
  // FoldedKeyEqual settles), so keys that differ only in letter case hash alike.
  size_t operator()(std::string_view key) const noexcept {
    constexpr uint64_t kFold = 0xDFDFDFDFDFDFDFDFull;
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    const char* p = key.data();
    size_t n = key.size();
    uint64_t hash = (n + 1) * kMix;
    for (; n > 8; p += 8, n -= 8) hash = (hash ^ (Load(p, 8) & kFold)) * kMix;
    hash = (hash ^ (Load(p, n) & kFold)) * kMix;
    return static_cast<size_t>(hash ^ (hash >> 32));
  }

 private:
  // n (0..8) bytes as one word; the same bytes always give the same word.
  static uint64_t Load(const char* p, size_t n) {
    uint32_t lo = 0;
    uint32_t hi = 0;
    if (n >= 4) {
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
    } else if (n > 0) {
      lo = static_cast<unsigned char>(p[0]) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    return uint64_t{hi} << 32 | lo;
  }
};

struct FoldedKeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // callers mostly repeat a name as they first gave it
    for (size_t i = 0; i < a.size(); ++i) {
      if (FoldByte(a[i]) != FoldByte(b[i])) return false;
    }
    return true;
  }
};

template <class T>
class KeyedCollection {
 public:
  using Ptr = std::shared_ptr<T>;

 private:
  struct Entry {
    std::string key;
    Ptr item;
  };

 public:
  // Stores item under key (no key when key is empty) and returns it.
  Ptr Add(Ptr item, std::string key) {
    const bool keyed = !key.empty();
    if (keyed && Lookup(key) != kMissing) RaiseStandard(kErrDuplicateKey);
    // Everything that allocates comes first, so that a failure leaves the collection as it was.
    if (keyed) ReserveSlot();
    items_.push_back(Entry{std::move(key), item});
    if (keyed) {
      ++keyed_;
      if (!slots_.empty()) Place(slots_, items_.back().key, items_.size() - 1);
    }
    return item;
  }

  // By 1-based position.
  const Ptr& Item(int32_t position) const {
    if (position < 1 || static_cast<size_t>(position) > items_.size()) RaiseStandard(kErrSubscript);
    return items_[static_cast<size_t>(position) - 1].item;
  }
  // By key.
  const Ptr& Item(std::string_view key) const {
    const size_t at = Lookup(key);
    if (at == kMissing) RaiseStandard(kErrInvalidCall);
    return items_[at].item;
  }
  const Ptr& Item(const std::string& key) const { return Item(std::string_view(key)); }
  const Ptr& Item(const char* key) const { return Item(std::string_view(key)); }

  // Lookup without raising: nullptr when the key is not present.
  Ptr Find(std::string_view key) const {
    const Ptr* found = FindRef(key);
    return found ? *found : nullptr;
  }
  // The stored pointer itself (no copy), or nullptr; valid until the collection changes.
  const Ptr* FindRef(std::string_view key) const {
    const size_t at = Lookup(key);
    return at == kMissing ? nullptr : &items_[at].item;
  }
  bool Contains(std::string_view key) const { return Lookup(key) != kMissing; }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  void Remove(int32_t position) {
    if (position < 1 || static_cast<size_t>(position) > items_.size()) RaiseStandard(kErrSubscript);
    EraseAt(static_cast<size_t>(position) - 1);
  }
  void Remove(std::string_view key) {
    const size_t at = Lookup(key);
    if (at == kMissing) RaiseStandard(kErrInvalidCall);
    EraseAt(at);
  }
  void Remove(const std::string& key) { Remove(std::string_view(key)); }
  void Remove(const char* key) { Remove(std::string_view(key)); }

  void Clear() {
    items_.clear();
    slots_.clear();
    keyed_ = 0;
    last_ = kMissing;
  }

  // For-each enumeration in insertion order (NewEnum).
  class const_iterator {
   public:
    using Base = typename std::vector<Entry>::const_iterator;
    explicit const_iterator(Base it) : it_(it) {}
    const Ptr& operator*() const { return it_->item; }
    const_iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return it_ == other.it_; }
    bool operator!=(const const_iterator& other) const { return it_ != other.it_; }

   private:
    Base it_;
  };
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  static constexpr size_t kMissing = static_cast<size_t>(-1);
  // Up to this many keys are found by comparing them in turn: most collections hold a handful of
  // open files or logical files, and a table would cost allocations on every Add.
  static constexpr size_t kScanLimit = 8;

  size_t Lookup(std::string_view key) const {
    // Callers look up the same name again and again (a record loop by file name): the last item
    // found is compared first, which saves the hash.
    if (last_ < items_.size() && FoldedKeyEqual()(items_[last_].key, key)) return last_;
    const size_t at = slots_.empty() ? Scan(key) : Probe(key);
    if (at != kMissing) last_ = at;
    return at;
  }

  size_t Scan(std::string_view key) const {
    if (key.empty()) return kMissing;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (FoldedKeyEqual()(items_[i].key, key)) return i;
    }
    return kMissing;
  }

  // The table is open addressing over positions: each slot holds a position in items_ plus one
  // (0 is a free slot), so every key is stored once, in its item.
  size_t Probe(std::string_view key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t s = FoldedKeyHash()(key) & mask;; s = (s + 1) & mask) {
      const uint32_t slot = slots_[s];
      if (slot == 0) return kMissing;
      if (FoldedKeyEqual()(items_[slot - 1].key, key)) return slot - 1;
    }
  }

  // Writes position at into the first free slot of key's probe sequence; the table has one.
  static void Place(std::vector<uint32_t>& slots, std::string_view key, size_t at) {
    const size_t mask = slots.size() - 1;
    size_t s = FoldedKeyHash()(key) & mask;
    while (slots[s] != 0) s = (s + 1) & mask;
    slots[s] = static_cast<uint32_t>(at + 1);
  }

  // Makes room for one more key: the table starts once the keys pass the scan limit and doubles
  // before it is half full, so probes stay short.
  void ReserveSlot() {
    const size_t keys = keyed_ + 1;
    if (keys <= kScanLimit) return;
    if (keys * 2 <= slots_.size()) return;
    size_t size = 32;
    while (size < keys * 2) size *= 2;
    Rebuild(size, kMissing);
  }

  // Fills a table of the given size (zero for none) from the items, leaving out position skip
  // and shifting the positions after it down by one. The items are not changed.
  void Rebuild(size_t size, size_t skip) {
    std::vector<uint32_t> fresh(size, 0);
    slots_.swap(fresh);
    if (size == 0) return;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (i == skip || items_[i].key.empty()) continue;
      Place(slots_, items_[i].key, skip != kMissing && i > skip ? i - 1 : i);
    }
  }

  // Positions shift after a removal, so the table is built again (removals are rare). The new
  // table is allocated first: a failed allocation leaves the collection as it was.
  void EraseAt(size_t at) {
    const size_t keys = keyed_ - (items_[at].key.empty() ? 0 : 1);
    Rebuild(keys > kScanLimit ? slots_.size() : 0, at);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    keyed_ = keys;
    last_ = kMissing;
  }

  std::vector<Entry> items_;     // in insertion order
  std::vector<uint32_t> slots_;  // empty while the keys are few enough to scan
  size_t keyed_ = 0;             // items with a key
  // The item the last successful lookup found. Lookups are as single-threaded as the tables'
  // other uses (a lookup by name may open and add a file).
  mutable size_t last_ = kMissing;
};

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_KEYED_COLLECTION_H_
