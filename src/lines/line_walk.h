#ifndef BRIMVALE_LINES_LINE_WALK_H_
#define BRIMVALE_LINES_LINE_WALK_H_

// The walk over the LINE master file that every reader of the lines shares: records 1 to
// last_record in record order, each read once, and a record holds a line when its in-use marker
// ("J" at 1) is above 0 and its line number ("C" at 3) is below 1000. The marker alone decides
// whether a record is in use: a deleted record holds the free-list link where the line number
// would be. A live record numbered 1000 or more, however large, is not a line.

#include <cstdint>
#include <string>

#include "bb/c_business_basic.h"
#include "platform/error.h"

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

// Does nothing at a step: for walks whose callers need not know where a failure happened.
struct NoLineWalkSteps {
  void operator()(LineWalkStep, int32_t) const {}
};

// Reads records 1 to last_record of file through bb and calls visit(record_number) for each that
// holds a line; step(step, record_number) before each step of each record. Raises the errors of
// the reads and of visit, ending the walk. A template, so that the per-record calls of the line
// test (tens of thousands per run) are inlined rather than made through function objects.
template <class Visit, class Step = NoLineWalkSteps>
void WalkLines(cBusinessBasic& bb, const LogicalFileArgument& file, int32_t last_record,
               Visit&& visit, Step&& step = Step()) {
  // One record buffer serves the whole walk.
  std::string record;
  // Counted so that a last record of 2147483647 ends the walk instead of overflowing.
  for (int32_t record_number = 1; record_number <= last_record;) {
    step(LineWalkStep::kRead, record_number);
    bb.LreadFileInto(file, record_number, record, true);
    step(LineWalkStep::kInUse, record_number);
    const int32_t in_use = bb.Unpack("J", record, 1);
    // The line number stays 32-bit: a value of 32768 or more is simply not listed.
    step(LineWalkStep::kLineNumber, record_number);
    const int32_t line = bb.Unpack("C", record, 3);
    step(LineWalkStep::kSelect, record_number);
    if (in_use > 0 && line < kFirstLineNotListed) visit(record_number);
    step(LineWalkStep::kNext, record_number);
    if (record_number == last_record) break;
    record_number = CheckedAdd32(record_number, 1);
  }
}

}  // namespace brimvale

#endif  // BRIMVALE_LINES_LINE_WALK_H_
