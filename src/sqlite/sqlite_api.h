#ifndef BRIMVALE_SQLITE_SQLITE_API_H_
#define BRIMVALE_SQLITE_SQLITE_API_H_

// SQLite's interface. Built into the loadable extension, every call goes through the table of
// routines the loading program hands over, so the extension uses that program's SQLite whatever
// copy of the library it carries; built into a program, the calls are the library's own.
#ifdef BRIMVALE_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#endif  // BRIMVALE_SQLITE_SQLITE_API_H_
