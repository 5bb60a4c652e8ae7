#ifndef BRIMVALE_SQLITE_BRIMVALE_VTAB_H_
#define BRIMVALE_SQLITE_BRIMVALE_VTAB_H_

// SQL on the host's live files: two read-only virtual-table modules.
//
//   CREATE VIRTUAL TABLE line USING brimvale(LINEL);          -- rowid the record number
//   CREATE VIRTUAL TABLE comodi USING brimvale_index(COMODI); -- key, key_text, record
//
// brimvale reads a logical file as a table of its live records, its columns from the file's
// layout (tables/layout_choice.h); brimvale_index reads an index's keys in key order. The planner
// uses the engine: rowid = ? reads one record; an equality or range on an index's key (or
// equality on a layout field marked key, with its index named in the layout) descends the tree
// with the key search and walks only the keys asked for; anything else reads the file in order.
// Every query reads under a read snapshot of its own.
//
// Arguments after the file name, each NAME=VALUE: layout (a layout file), layouts (a folder of
// layout files; default $BRIMVALE_LAYOUTS), temp (the folder holding qVXCatalog.ini; default
// $TEMP) and share_root (default $BRIMVALE_SHARE_ROOT). The first table created starts the data
// layer, for reading only; later tables share it.
//
// Writes are refused with SQLITE_READONLY. The data layer's errors reach SQLite as SQLITE_ERROR
// with the message "error N (source): description".

#include "sqlite/sqlite_api.h"

namespace brimvale {

// Registers both modules on db. The SQLite result code.
int RegisterBrimvaleModules(sqlite3* db);

}  // namespace brimvale

#endif  // BRIMVALE_SQLITE_BRIMVALE_VTAB_H_
