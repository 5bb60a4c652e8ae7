#include "app/line_test.h"

#include <chrono>
#include <functional>
#include <memory>

#include "bb/c_business_basic.h"
#include "lines/cls_lines.h"
#include "lines/line_walk.h"
#include "logical/c_logical_file.h"
#include "physical/read_snapshot.h"
#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

std::string ErrorEntry(const BBError& error, int32_t line_number) {
  return std::string(kLineTestErrorText) + PlainDecimal(error.number()) + "\r\n" +
         "     Error occured at line :" + PlainDecimal(line_number) + "\r\n" + "     " +
         error.description();
}

// Tells the process's progress hook how far the walk is: at its start, a few times a second, and
// at its end.
// The clock is asked only every 16 records, so the walk costs nothing more when reads are fast.
class WalkProgress {
 public:
  explicit WalkProgress(int32_t last_record)
      : hook_(Process().line_test_progress), total_(last_record) {
    if (!hook_) return;
    hook_(0, total_);
    shown_ = Clock::now();
  }

  void Read(int32_t record_number) {
    if (!hook_ || record_number % 16 != 0) return;
    const Clock::time_point now = Clock::now();
    if (now - shown_ < kInterval) return;
    shown_ = now;
    hook_(record_number, total_);
  }

  void Finished() {
    if (hook_) hook_(total_, total_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{250};

  std::function<void(int32_t, int32_t)> hook_;
  int32_t total_;
  Clock::time_point shown_;
};

}  // namespace

LineTestOutcome LineTest(cBusinessBasic& bb, std::string& message) {
  LineTestOutcome outcome;
  // The test is a read of the host at one moment: its reads may be served from what it has
  // already read (read ahead over the record walks, the index's upper blocks kept).
  const ReadSnapshot snapshot;
  // The number of the last step reached, named by the error entry.
  int32_t line_number = 70;
  try {
    line_number = 80;
    int32_t found = 0;

    line_number = 90;
    std::shared_ptr<cLogicalFile> logical = bb.LogicalOpen("LINEL");
    if (!logical) {
      AppendLine(ListId::kList1, "     Could not open LINEL");
      Raise(kErrCouldNotOpen);
    }
    // The file's details come from its directory entry; its data file is first needed for the
    // path, so a missing one shows as an error there.
    AppendLine(ListId::kList1, "      linetest start");
    AppendLine(ListId::kList1, "        filename=" + logical->FileName);
    AppendLine(ListId::kList1, "        filetype=" + logical->FileType);
    AppendLine(ListId::kList1, "        flags=" + PlainDecimal(logical->Flags));
    AppendLine(ListId::kList1, "        last record=" + PlainDecimal(logical->LastRecord));
    if (!logical->OpenFile) RaiseStandard(kErrObjectNotSet);
    AppendLine(ListId::kList1, "        openfile.path=" + logical->OpenFile->Path);
    AppendLine(ListId::kList1,
               "        openfile.position=" + PlainDecimal(logical->OpenFile->Position));
    AppendLine(ListId::kList1,
               "        openfile.vbfilenumber=" + PlainDecimal(logical->OpenFile->vbFileNumber));

    line_number = 100;
    const int32_t last_record = logical->LastRecord;
    std::shared_ptr<clsLines> lines;
    WalkProgress progress(last_record);
    // Every record is read by the file's name, as the facade's callers do.
    WalkLines(
        bb, LogicalFileArgument("LINEL"), last_record,
        [&](int32_t record_number) {
          line_number = 150;
          lines = std::make_shared<clsLines>();

          line_number = 160;
          lines->Read(record_number, true);

          line_number = 170;
          AppendLine(ListId::kList3, "     " + PlainDecimal(lines->Line) + "\t" +
                                         lines->Alpha_Line + "\t" + lines->Line_Name + "\t" +
                                         PlainDecimal(lines->RecNo));

          line_number = 180;
          found = CheckedAdd32(found, 1);
          outcome.found = found;
        },
        [&](LineWalkStep step, int32_t record_number) {
          switch (step) {
            case LineWalkStep::kRead:
              line_number = 110;
              return;
            case LineWalkStep::kInUse:
              progress.Read(record_number);
              line_number = 120;
              return;
            case LineWalkStep::kLineNumber:
              line_number = 130;
              return;
            case LineWalkStep::kSelect:
              line_number = 140;
              return;
            case LineWalkStep::kNext:
              line_number = 200;
              if (record_number == last_record) progress.Finished();
              return;
          }
        });

    line_number = 210;
    if (found == 0) {
      line_number = 220;
      message = "Can NOT find any lines... ";
      line_number = 230;
      AppendLine(ListId::kList1, "     " + message);
      return outcome;
    }
    line_number = 260;
    logical.reset();
    line_number = 270;
    lines.reset();
  } catch (const BBError& error) {
    message = ErrorEntry(error, line_number);
    AppendLine(ListId::kList1, "     " + message);
    outcome.error_reported = true;
  }
  return outcome;
}

}  // namespace brimvale
