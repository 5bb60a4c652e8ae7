#include "lines/line_walk.h"

#include "platform/error.h"

namespace brimvale {

void WalkLines(cBusinessBasic& bb, const LogicalFileArgument& file, int32_t last_record,
               const std::function<void(int32_t record_number)>& visit,
               const std::function<void(LineWalkStep, int32_t record_number)>& step) {
  const auto at = [&](LineWalkStep s, int32_t record_number) {
    if (step) step(s, record_number);
  };
  // One record buffer serves the whole walk.
  std::string record;
  // Counted so that a last record of 2147483647 ends the walk instead of overflowing.
  for (int32_t record_number = 1; record_number <= last_record;) {
    at(LineWalkStep::kRead, record_number);
    bb.LreadFileInto(file, record_number, record, true);
    at(LineWalkStep::kInUse, record_number);
    const int32_t in_use = bb.Unpack("J", record, 1);
    // The line number stays 32-bit: a value of 32768 or more is simply not listed.
    at(LineWalkStep::kLineNumber, record_number);
    const int32_t line = bb.Unpack("C", record, 3);
    at(LineWalkStep::kSelect, record_number);
    if (in_use > 0 && line < kFirstLineNotListed) visit(record_number);
    at(LineWalkStep::kNext, record_number);
    if (record_number == last_record) break;
    record_number = CheckedAdd32(record_number, 1);
  }
}

}  // namespace brimvale
