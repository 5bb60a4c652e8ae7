#include "lines/cln_lines.h"

#include "bb/c_business_basic.h"
#include "lines/line_data_layer.h"
#include "physical/read_snapshot.h"
#include "platform/error.h"

namespace brimvale {

namespace {

constexpr int32_t kFirstLineNotLoaded = 1000;

}  // namespace

clnLines::clnLines() {
  // The load reads the host at one moment, under one read snapshot.
  const ReadSnapshot snapshot;
  cBusinessBasic& bb = LineDataLayer();
  std::shared_ptr<cLogicalFile> linel = bb.LogicalOpen("LINEL");
  if (!linel) RaiseStandard(kErrObjectNotSet);
  const int32_t last_record = linel->LastRecord;
  for (int32_t i = 1; i <= last_record; ++i) {
    const std::string record = bb.LreadFile("LINEL", i, true);
    // The marker alone decides whether a record is in use: a deleted record holds the free-list
    // link where the line number would be.
    if (bb.Unpack("J", record, 1) <= 0) continue;
    if (bb.Unpack("C", record, 3) >= kFirstLineNotLoaded) continue;
    auto lines = std::make_shared<clsLines>();
    lines->Read(i, true);
    Add(lines, PlainDecimal(lines->Line));
  }
}

std::shared_ptr<clsLines> clnLines::Add(std::shared_ptr<clsLines> cLines, const std::string& sKey) {
  return col_.Add(std::move(cLines), sKey);
}

}  // namespace brimvale
