#ifndef BRIMVALE_TABLES_RECORD_TABLE_H_
#define BRIMVALE_TABLES_RECORD_TABLE_H_

// A logical file read as a table: one row per record, in record order, its columns those of the
// file's layout. Without a layout the row is the record's bytes, as text and as hexadecimal.
//
// Which records are live: of a direct file (type "L"), those whose in-use marker is above 0; of
// the LINE file under its built-in layout, those the line test lists; of any other file, every
// record. The reads go through the process's data layer, so a caller that holds a read snapshot
// over the whole reading reads the host at one moment and each window of records once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "tables/field_layout.h"

namespace brimvale {

class clsLines;

class RecordTable {
 public:
  // Opens the logical file name and, for a layout with one, its extension, and checks the layout
  // against their record length (the layout's error naming the field and its line). Raises the
  // open's errors.
  RecordTable(cBusinessBasic& bb, const std::string& name, std::optional<Layout> layout);
  ~RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  const std::string& name() const { return name_; }
  const std::optional<Layout>& layout() const { return layout_; }
  const std::vector<Column>& columns() const { return columns_; }
  // The records are 1 to last_record().
  int32_t last_record() const;
  // The data file it lies in, as a share path.
  const std::string& source_path() const;

  // Reads record: whether it is live and, when it is or decode_dead is set, its values (one per
  // column). Raises the reads' errors (81 for a number outside 1 to last_record()).
  bool Read(int32_t record, std::vector<Variant>& values, bool decode_dead = true);

 private:
  bool IsLive(const std::string& bytes) const;
  void Decode(int32_t record, std::vector<Variant>& values);

  cBusinessBasic& bb_;
  std::string name_;
  std::optional<Layout> layout_;
  std::shared_ptr<cLogicalFile> file_;
  std::shared_ptr<cLogicalFile> extension_;
  std::vector<Column> columns_;
  std::unique_ptr<clsLines> line_;  // the built-in LINE layout's decoder
  std::string record_;
  std::string joined_;
};

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_RECORD_TABLE_H_
