#ifndef BRIMVALE_CODEC_KEYED_TABLE_H_
#define BRIMVALE_CODEC_KEYED_TABLE_H_

// The read side shared by the system's keyed tables (cLinks, cOpenFiles, cLogicalFiles,
// clnLines): each wraps one private KeyedCollection and adds its own typed Add.

#include <memory>
#include <string>
#include <string_view>

#include "codec/keyed_collection.h"

namespace brimvale {

template <class T>
class KeyedTable {
 public:
  // By 1-based position or by key; raise as KeyedCollection does.
  const std::shared_ptr<T>& Item(int32_t position) const { return col_.Item(position); }
  const std::shared_ptr<T>& Item(std::string_view key) const { return col_.Item(key); }
  const std::shared_ptr<T>& Item(const std::string& key) const { return col_.Item(key); }
  const std::shared_ptr<T>& Item(const char* key) const { return col_.Item(key); }
  // nullptr when the key is not present.
  std::shared_ptr<T> Find(std::string_view key) const { return col_.Find(key); }
  // The stored pointer itself, or nullptr; valid until the table changes.
  const std::shared_ptr<T>* FindRef(std::string_view key) const { return col_.FindRef(key); }
  int32_t Count() const { return col_.Count(); }
  void Remove(int32_t position) { col_.Remove(position); }
  void Remove(std::string_view key) { col_.Remove(key); }
  void Remove(const std::string& key) { col_.Remove(key); }
  void Remove(const char* key) { col_.Remove(key); }
  // For-each enumeration in insertion order.
  auto begin() const { return col_.begin(); }
  auto end() const { return col_.end(); }

 protected:
  KeyedCollection<T> col_;
};

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_KEYED_TABLE_H_
