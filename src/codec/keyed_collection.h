#ifndef BRIMVALE_CODEC_KEYED_COLLECTION_H_
#define BRIMVALE_CODEC_KEYED_COLLECTION_H_

// The keyed collection behind cLinks, cOpenFiles, cLogicalFiles and clnLines: items in insertion
// order, 1-based positions, an optional text key per item compared without regard to letter case.
// Every failing call raises and changes nothing:
//   Item/Remove with a missing key            -> 5   "Invalid procedure call or argument"
//   Item/Remove with a position out of range  -> 9   "Subscript out of range"
//   Add with a key already present            -> 457 "This key is already associated ..."

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.h"

namespace brimvale {

// Folds ASCII letters to upper case; bytes above 127 are compared as they are.
std::string FoldKey(std::string_view key);

// Hash and equality of keys without regard to ASCII letter case; transparent, so a lookup by
// string_view needs no folded copy of the key.
struct FoldedKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const noexcept;
};
struct FoldedKeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept;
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
  Ptr Add(Ptr item, const std::string& key) {
    if (!key.empty()) {
      if (index_.find(std::string_view(key)) != index_.end()) RaiseStandard(kErrDuplicateKey);
      index_.emplace(key, item);
    }
    items_.push_back(Entry{key, item});
    return item;
  }

  // By 1-based position.
  const Ptr& Item(int32_t position) const {
    if (position < 1 || static_cast<size_t>(position) > items_.size()) RaiseStandard(kErrSubscript);
    return items_[static_cast<size_t>(position) - 1].item;
  }
  // By key.
  const Ptr& Item(std::string_view key) const {
    auto it = index_.find(key);
    if (it == index_.end()) RaiseStandard(kErrInvalidCall);
    return it->second;
  }
  const Ptr& Item(const std::string& key) const { return Item(std::string_view(key)); }
  const Ptr& Item(const char* key) const { return Item(std::string_view(key)); }

  // Lookup without raising: nullptr when the key is not present.
  Ptr Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
  }
  bool Contains(std::string_view key) const { return index_.find(key) != index_.end(); }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }

  void Remove(int32_t position) {
    if (position < 1 || static_cast<size_t>(position) > items_.size()) RaiseStandard(kErrSubscript);
    auto it = items_.begin() + (position - 1);
    if (!it->key.empty()) index_.erase(index_.find(std::string_view(it->key)));
    items_.erase(it);
  }
  void Remove(std::string_view key) {
    auto found = index_.find(key);
    if (found == index_.end()) RaiseStandard(kErrInvalidCall);
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (!it->key.empty() && FoldedKeyEqual()(it->key, key)) {
        items_.erase(it);
        break;
      }
    }
    index_.erase(found);
  }
  void Remove(const std::string& key) { Remove(std::string_view(key)); }
  void Remove(const char* key) { Remove(std::string_view(key)); }

  void Clear() {
    items_.clear();
    index_.clear();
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
  std::vector<Entry> items_;
  std::unordered_map<std::string, Ptr, FoldedKeyHash, FoldedKeyEqual> index_;
};

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_KEYED_COLLECTION_H_
