#ifndef BRIMVALE_LINES_LINE_WALK_H_
#define BRIMVALE_LINES_LINE_WALK_H_

// The walk over the LINE master file that every reader of the lines shares: records 1 to
// last_record in record order, each read once, and a record holds a line when its in-use marker
// ("J" at 1) is above 0 and its line number ("C" at 3) is below 1000. The marker alone decides
// whether a record is in use: a deleted record holds the free-list link where the line number
// would be. A live record numbered 1000 or more, however large, is not a line.

#include <cstdint>
#include <functional>
#include <string>

#include "bb/c_business_basic.h"

namespace brimvale {

// The first line number that is never listed.
inline constexpr int32_t kFirstLineNotListed = 1000;

// The steps of one record, in order, for a caller that tells where a failure happened.
enum class LineWalkStep {
  kRead,        // reading the record
  kInUse,       // its in-use marker
  kLineNumber,  // its line number
  kSelect,      // deciding whether it is a line
  kNext,        // after the record, before the next one
};

// Reads records 1 to last_record of file through bb and calls visit(record_number) for each that
// holds a line; step(step, record_number), when given, before each step of each record. Raises
// the errors of the reads and of visit, ending the walk.
void WalkLines(cBusinessBasic& bb, const LogicalFileArgument& file, int32_t last_record,
               const std::function<void(int32_t record_number)>& visit,
               const std::function<void(LineWalkStep, int32_t record_number)>& step = {});

}  // namespace brimvale

#endif  // BRIMVALE_LINES_LINE_WALK_H_
