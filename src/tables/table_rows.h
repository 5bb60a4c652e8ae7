#ifndef BRIMVALE_TABLES_TABLE_ROWS_H_
#define BRIMVALE_TABLES_TABLE_ROWS_H_

// The rows of a whole table, in order, for exports: a record table's records 1 to LastRecord, an
// index's keys in key order. The caller holds a read snapshot over the reading where it wants
// the host at one moment.

#include <cstdint>
#include <functional>
#include <vector>

#include "codec/variant.h"
#include "tables/index_table.h"
#include "tables/record_table.h"

namespace brimvale {

// Told after each row with the rows done so far and the rows there are at most.
using RowProgress = std::function<void(int64_t done, int64_t total)>;

// Every live record (and the dead ones too with include_dead): visit(record, live, values).
void ForEachRecordRow(RecordTable& table, bool include_dead,
                      const std::function<void(int32_t, bool, const std::vector<Variant>&)>& visit,
                      const RowProgress& progress = {});

// Every key: visit(values), values as KeyRow gives them.
void ForEachKeyRow(IndexTable& table, const std::function<void(const std::vector<Variant>&)>& visit,
                   const RowProgress& progress = {});

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_TABLE_ROWS_H_
