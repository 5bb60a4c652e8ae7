#ifndef BRIMVALE_LOGICAL_C_LINKS_H_
#define BRIMVALE_LOGICAL_C_LINKS_H_

#include <memory>
#include <string>

#include "codec/keyed_collection.h"
#include "logical/c_link.h"

namespace brimvale {

// The links table. Creating it with Load() reads "\\" + mUNCDrive + "\KELDLNK\LINKSFILE" (created
// empty when missing), stores each record under its LinkFile (the first of equal names wins) and
// lists every record with a name in List2.
class cLinks {
 public:
  cLinks() = default;

  // Loads LINKSFILE into a new table. Raises the errors of opening or reading the file.
  static std::shared_ptr<cLinks> Load();

  std::shared_ptr<cLink> Add(const std::string& LinkFile, const std::string& ResolutionFile,
                             const std::string& sKey);
  const std::shared_ptr<cLink>& Item(int32_t position) const { return col_.Item(position); }
  const std::shared_ptr<cLink>& Item(std::string_view key) const { return col_.Item(key); }
  std::shared_ptr<cLink> Find(std::string_view key) const { return col_.Find(key); }
  int32_t Count() const { return col_.Count(); }
  void Remove(int32_t position) { col_.Remove(position); }
  void Remove(std::string_view key) { col_.Remove(key); }
  auto begin() const { return col_.begin(); }
  auto end() const { return col_.end(); }

 private:
  KeyedCollection<cLink> col_;
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LINKS_H_
