#include "app/line_test.h"

#include <memory>

#include "env/process_state.h"
#include "logical/c_logical_file.h"
#include "logical/logical_open.h"
#include "platform/error.h"

// TEMPORARY BODY: the record walk needs the facade's LreadFile and Unpack members and clsLines,
// which are not in the tree yet. Until they are, this body opens LINEL, lists its details and
// reports that no lines were found. Replaced by the real walk as soon as they land.

namespace brimvale {

LineTestOutcome LineTest(cBusinessBasic& /*bb*/, std::string& message) {
  LineTestOutcome outcome;
  int32_t line_number = 70;
  try {
    line_number = 90;
    std::shared_ptr<cLogicalFile> logical = LogicalOpen("LINEL");
    if (!logical) {
      AppendLine(ListId::kList1, "     Could not open LINEL");
      Raise(919);
    }
    if (!logical->OpenFile) RaiseStandard(kErrObjectNotSet);
    AppendLine(ListId::kList1, "      linetest start");
    AppendLine(ListId::kList1, "        filename=" + logical->FileName);
    AppendLine(ListId::kList1, "        filetype=" + logical->FileType);
    AppendLine(ListId::kList1, "        flags=" + PlainDecimal(logical->Flags));
    AppendLine(ListId::kList1, "        last record=" + PlainDecimal(logical->LastRecord));
    AppendLine(ListId::kList1, "        openfile.path=" + logical->OpenFile->Path);
    AppendLine(ListId::kList1,
               "        openfile.position=" + PlainDecimal(logical->OpenFile->Position));
    AppendLine(ListId::kList1,
               "        openfile.vbfilenumber=" + PlainDecimal(logical->OpenFile->vbFileNumber));
    line_number = 220;
    message = "Can NOT find any lines... ";
    AppendLine(ListId::kList1, "     " + message);
  } catch (const BBError& error) {
    message = "Error in loadline module linetest : error # :" + PlainDecimal(error.number()) +
              "\r\n     Error occured at line :" + PlainDecimal(line_number) + "\r\n     " +
              error.description();
    AppendLine(ListId::kList1, "     " + message);
    outcome.error_reported = true;
  }
  return outcome;
}

}  // namespace brimvale
