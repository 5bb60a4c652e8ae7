#ifndef BRIMVALE_LINES_CLN_LINES_H_
#define BRIMVALE_LINES_CLN_LINES_H_

// clnLines: every live LINE record, loaded once at creation, in record order, each keyed by its
// line number in plain decimal ("42").

#include <cstdint>
#include <memory>
#include <string>

#include "codec/keyed_table.h"
#include "lines/cls_lines.h"

namespace brimvale {

class clnLines : public KeyedTable<clsLines> {
 public:
  // Reads records 1 to LastRecord of LINEL by name through the process-wide data layer instance
  // and loads, as a clsLines read from that record, every record whose in-use marker ("J" at 1)
  // is above 0 and whose line number ("C" at 3) is below 1000. Deleted or never-used records are
  // skipped whatever else they hold, and so is a live record numbered 1000 or more, however large.
  // Raises, ending the load: 91 when there is no process-wide instance or LINEL cannot be opened;
  // the errors of the record reads and of clsLines::Read; 457 when two loaded records carry the
  // same line number.
  clnLines();

  // Appends cLines, under sKey when it is not empty (without a key otherwise), and returns it.
  // Raises 457 (adding nothing) when the key is already present.
  std::shared_ptr<clsLines> Add(std::shared_ptr<clsLines> cLines, const std::string& sKey);
};

}  // namespace brimvale

#endif  // BRIMVALE_LINES_CLN_LINES_H_
