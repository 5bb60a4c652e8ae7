#include "tables/index_table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "codec/text_helpers.h"
#include "keyed/index_corruption.h"
#include "tables/table_files.h"
#include "tables/value_text.h"

namespace brimvale {

namespace {

constexpr const char* kSource = "IndexTable";

}  // namespace

IndexTable::IndexTable(cBusinessBasic& bb, const std::string& name)
    : bb_(bb), name_(name), file_(OpenIndexFile(bb, name, kSource)) {
  key_length_ = bb_.KLength(file_);
}

const std::string& IndexTable::source_path() const { return file_->OpenFile->Path; }

const std::vector<Column>& IndexTable::Columns() {
  static const std::vector<Column> columns = {{"key", ColumnType::kBytes},
                                              {"key_text", ColumnType::kText},
                                              {"record", ColumnType::kInteger}};
  return columns;
}

IndexTable::Cursor::Cursor(IndexTable& table, const std::string& from) : table_(table), key_(from) {
  table_.bb_.KFind(table_.file_, buff_, key_, record_, orb_);
  walk_.emplace(table_.file_, buff_, key_, record_, orb_);
}

bool IndexTable::Cursor::Valid() {
  if (walk_->Valid()) return true;
  CheckBounded();
  return false;
}

void IndexTable::Cursor::Next() {
  walk_->Next();
  CheckBounded();
}

void IndexTable::Cursor::CheckBounded() {
  if (walk_->Bounded()) RaiseIndexDamaged(*table_.file_, CursorLeaf(buff_), "KNext");
}

std::vector<Variant> KeyRow(const std::string& key, int64_t record) {
  std::string text = key;
  text.erase(text.find_last_not_of('\0') + 1);
  bool printable = !text.empty();
  for (unsigned char c : text) printable = printable && !IsControlByte(c);
  return {HexOf(key), printable ? Variant(text) : Variant(),
          // 2147483648, minus the lowest pointer, is no record number of any file.
          static_cast<int32_t>(std::min<int64_t>(record, INT32_MAX))};
}

}  // namespace brimvale
