/*
 * Loads the table by walking LINEL's records 1 to LastRecord under one read snapshot. Each
 * accepted record number is read into a fresh clsLines and added under its line number, so a
 * repeated number raises from the keyed table and ends the load.
 */
#include "lines/cln_lines.h"

#include "bb/c_business_basic.h"
#include "lines/line_data_layer.h"
#include "lines/line_walk.h"
#include "physical/read_snapshot.h"
#include "platform/error.h"

namespace brimvale {

clnLines::clnLines() {
  // The load reads the host at one moment, under one read snapshot.
  const ReadSnapshot snapshot;
  cBusinessBasic& bb = LineDataLayer();
  std::shared_ptr<cLogicalFile> linel = bb.LogicalOpen("LINEL");
  if (!linel) RaiseStandard(kErrObjectNotSet);
  WalkLines(bb, LogicalFileArgument("LINEL"), linel->LastRecord, [&](int32_t record_number) {
    auto lines = std::make_shared<clsLines>();
    lines->Read(record_number, true);
    Add(lines, PlainDecimal(lines->Line));
  });
}

std::shared_ptr<clsLines> clnLines::Add(std::shared_ptr<clsLines> cLines, const std::string& sKey) {
  return col_.Add(std::move(cLines), sKey);
}

}  // namespace brimvale
