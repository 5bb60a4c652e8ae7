#ifndef BRIMVALE_TABLES_INDEX_TABLE_H_
#define BRIMVALE_TABLES_INDEX_TABLE_H_

// An index file read as a table of its keys, in key order: the key's bytes and the record it
// points to. A cursor starts at the first key or at the first key not below a given one, which
// the key search finds by descending the tree (the header and one block per level), and then
// walks the leaves. A leaf chain that circles is reported as a damaged index, not walked for ever.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "keyed/key_walk.h"
#include "tables/field_layout.h"

namespace brimvale {

class IndexTable {
 public:
  // Opens the index file name (OpenIndexFile's errors).
  IndexTable(cBusinessBasic& bb, const std::string& name);

  const std::string& name() const { return name_; }
  const std::shared_ptr<cLogicalFile>& file() const { return file_; }
  int32_t key_length() const { return key_length_; }
  const std::string& source_path() const;
  // key (bytes, shown as hexadecimal), key_text (the key as text where it is text), record.
  static const std::vector<Column>& Columns();

  class Cursor {
   public:
    // Stands on the first key not below from (the first key of all when from is empty).
    Cursor(IndexTable& table, const std::string& from);
    bool Valid();
    void Next();
    // The key, normalised to the key length, and its record number.
    const std::string& key() const { return key_; }
    // KFind answers minus the record of the next greater key when the key it was given is not
    // itself a key: the record is the magnitude.
    int64_t record() const { return std::llabs(int64_t{record_}); }

   private:
    void CheckBounded();

    IndexTable& table_;
    std::string buff_;
    std::string key_;
    int32_t record_ = 0;
    bool orb_ = true;
    std::optional<KeyWalk> walk_;
  };

 private:
  cBusinessBasic& bb_;
  std::string name_;
  std::shared_ptr<cLogicalFile> file_;
  int32_t key_length_ = 0;
};

// The values of a key row: key (hexadecimal), key_text (the key up to its trailing zero bytes
// when that is printable text, else empty) and the record number.
std::vector<Variant> KeyRow(const std::string& key, int64_t record);

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_INDEX_TABLE_H_
