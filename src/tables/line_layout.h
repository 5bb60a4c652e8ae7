#ifndef BRIMVALE_TABLES_LINE_LAYOUT_H_
#define BRIMVALE_TABLES_LINE_LAYOUT_H_

// The built-in layout of the LINE master file: LINEL joined with its extension ELINEL, field for
// field the properties of clsLines, taken from the same list (lines/line_fields.h). Its rows are
// decoded by clsLines itself, so a table of LINEL holds the values the line listing shows, and a
// record is live as the line test selects it.

#include <vector>

#include "tables/field_layout.h"

namespace brimvale {

Layout LineLayout();

// The columns of a LINE row: every property of clsLines, in property order.
std::vector<Column> LineColumns();

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_LINE_LAYOUT_H_
