// The entry point SQLite looks for when the extension is loaded (.load libbrimvale_sqlite).

#include "sqlite/brimvale_vtab.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_brimvalesqlite_init(
    sqlite3* db, char**, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return brimvale::RegisterBrimvaleModules(db);
}
