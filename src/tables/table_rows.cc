#include "tables/table_rows.h"

#include <string>

namespace brimvale {

void ForEachRecordRow(RecordTable& table, bool include_dead,
                      const std::function<void(int32_t, bool, const std::vector<Variant>&)>& visit,
                      const RowProgress& progress) {
  std::vector<Variant> values;
  const int32_t last = table.last_record();
  // Counted so that a last record of 2147483647 ends the walk instead of overflowing.
  for (int32_t record = 1; record >= 1 && record <= last;) {
    const bool live = table.Read(record, values, include_dead);
    if (live || include_dead) visit(record, live, values);
    if (progress) progress(record, last);
    if (record == last) break;
    ++record;
  }
}

void ForEachKeyRow(IndexTable& table, const std::function<void(const std::vector<Variant>&)>& visit,
                   const RowProgress& progress) {
  IndexTable::Cursor cursor(table, std::string());
  const int64_t most = KeyWalk::MostKeys(*table.file());
  int64_t done = 0;
  for (; cursor.Valid(); cursor.Next()) {
    visit(KeyRow(cursor.key(), cursor.record()));
    if (progress) progress(++done, most);
  }
}

}  // namespace brimvale
