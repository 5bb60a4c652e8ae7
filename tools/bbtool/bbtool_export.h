#ifndef BRIMVALE_TOOLS_BBTOOL_BBTOOL_EXPORT_H_
#define BRIMVALE_TOOLS_BBTOOL_BBTOOL_EXPORT_H_

// bbtool export: a logical file as CSV, JSON or a SQLite database, or every logical file of the
// links table into one database.

#include <ostream>
#include <string>

#include "bb/c_business_basic.h"
#include "bbtool_options.h"

namespace brimvale::bbtool {

// Writes the export; item is kept naming the record being read, for the error's message.
void Export(const Options& options, cBusinessBasic& bb, std::ostream& out, std::string& item);

}  // namespace brimvale::bbtool

#endif  // BRIMVALE_TOOLS_BBTOOL_BBTOOL_EXPORT_H_
