// The lines step, the line test's own walk through a data layer started reading only, and the
// speed step: the share's round trip and what it means for a whole Start.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/diagnosis_steps.h"
#include "bb/c_business_basic.h"
#include "codec/text_helpers.h"
#include "lines/cls_lines.h"
#include "lines/line_walk.h"
#include "platform/error.h"
#include "platform/progress_sink.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

using Clock = std::chrono::steady_clock;

// Lines decoded in full and shown.
constexpr int32_t kDecodedLines = 3;
// Reads the speed step makes at most, and how long it may take.
constexpr int kSpeedReads = 12;
constexpr std::chrono::milliseconds kSpeedBudget{2000};
// A round trip above this makes a Start slow enough to notice.
constexpr double kSlowRoundTripMs = 50.0;
// What a Start waits for besides the walk (docs/smb.md): the start-ups, the opens.
constexpr int kStartRoundTrips = 38;

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The process's data layer for the diagnosis: reading only, its start-up's lines discarded,
// and the process as it was once it ends.
class DiagnosisDataLayer {
 public:
  explicit DiagnosisDataLayer(const DiagnosisContext& context)
      : sink_(Process().sink),
        system_(Process().system),
        data_layer_(Process().data_layer),
        read_only_(Process().read_only) {
    ProcessState& process = Process();
    process.sink = &discard_;
    process.read_only = true;
    process.system = std::make_shared<cSystem>();
    process.system->mUNCDrive = context.server;
    process.system->mDirectory = context.directory;
    process.data_layer = cBusinessBasic::Create();
  }
  ~DiagnosisDataLayer() {
    ProcessState& process = Process();
    process.data_layer = data_layer_;
    process.system = system_;
    process.read_only = read_only_;
    process.sink = sink_;
  }
  DiagnosisDataLayer(const DiagnosisDataLayer&) = delete;
  DiagnosisDataLayer& operator=(const DiagnosisDataLayer&) = delete;

  cBusinessBasic& bb() { return *Process().data_layer; }

 private:
  MemorySink discard_;
  ProgressSink* sink_;
  std::shared_ptr<cSystem> system_;
  std::shared_ptr<cBusinessBasic> data_layer_;
  bool read_only_;
};

}  // namespace

DiagnosisStep CheckLines(DiagnosisContext& context) {
  if (!context.terminal_map_found) {
    return StepSkipped("the data layer cannot start without the terminal map");
  }
  const DiagnosedFile* linel = context.File("LINEL");
  const DiagnosedFile* elinel = context.File("ELINEL");
  if (linel == nullptr || elinel == nullptr || !linel->sound || !elinel->sound) {
    return StepSkipped("LINEL or ELINEL is missing or damaged");
  }
  int32_t live = 0;
  std::string decoded;
  {
    DiagnosisDataLayer layer(context);
    const cBusinessBasic::ReadSnapshot snapshot;
    cBusinessBasic& bb = layer.bb();
    std::shared_ptr<cLogicalFile> file = bb.LogicalOpen("LINEL");
    if (!file) {
      return StepFailed("the data layer did not find LINEL",
                        "the links or directory file changed during the diagnosis",
                        "Run the diagnosis again.");
    }
    WalkLines(bb, LogicalFileArgument("LINEL"), file->LastRecord, [&](int32_t record_number) {
      ++live;
      if (live > kDecodedLines) return;
      clsLines line;
      line.Read(record_number, true);
      decoded += (decoded.empty() ? "" : ", ") + PlainDecimal(line.Line) + " " + line.Alpha_Line +
                 " \"" + Trun(line.Line_Name, 1) + "\" (record " + PlainDecimal(record_number) +
                 ")";
    });
  }
  context.live_lines = live;
  if (live == 0) {
    return StepFailed(
        "LINEL walked to record " + std::to_string(linel->last_record) + ": no live line",
        "every line record is deleted or numbered 1000 or more: the Start ends "
        "with \"Can NOT find any lines...\"",
        "Enter the product lines in the business system, or restore LINEL from "
        "its backup.");
  }
  return StepOk(std::to_string(live) + " live lines in " + std::to_string(linel->last_record) +
                " records; decoded: " + decoded);
}

DiagnosisStep CheckSpeed(DiagnosisContext& context) {
  if (!context.system_share_ok) return StepSkipped("the system share could not be reached");
  // The data file of LINEL when it is sound, else the links file: a file the Start reads.
  std::string path = SystemShareOf(context) + "LINKSFILE";
  const DiagnosedFile* linel = context.File("LINEL");
  if (linel != nullptr && linel->sound) path = linel->data_path;
  std::unique_ptr<RandomAccessFile> file;
  try {
    file = CurrentPlatform().Open(path, OpenMode::kReadOnly);
  } catch (const BBError& error) {
    return StepSkipped("no file to read: " + error.description());
  }
  const uint64_t size = std::max<uint64_t>(file->Size(), 1);
  std::string buffer(512, '\0');
  const auto started = Clock::now();
  int reads = 0;
  while (reads < kSpeedReads && Clock::now() - started < kSpeedBudget) {
    // Spread over the file, so that no cache of a single block answers for the server.
    const uint64_t offset = (uint64_t{static_cast<uint32_t>(reads)} * 7919 * 512) % size;
    file->ReadAt(offset, buffer.size(), buffer.data());
    ++reads;
  }
  const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  const double round_trip = total_ms / reads;
  const double per_second = total_ms > 0 ? reads * 1000.0 / total_ms : 0;
  const double walk_reads =
      linel != nullptr
          ? 1 + (static_cast<double>(linel->last_record) * linel->record_length) / (128 * 1024)
          : 1;
  const double start_s = (kStartRoundTrips + walk_reads) * round_trip / 1000.0;
  const std::string found = std::to_string(reads) + " reads of 512 bytes: " + Decimal(round_trip) +
                            " ms a round trip, " + Decimal(per_second) +
                            " reads a second; a whole Start should take about " + Decimal(start_s) +
                            " s";
  if (round_trip > kSlowRoundTripMs) {
    return StepWarning(found,
                       "each request to the server takes more than 50 ms: the link is "
                       "slow or busy",
                       "Run the test nearer the server (the same site or a faster link), or "
                       "look for what loads the network or the server.");
  }
  return StepOk(found);
}

}  // namespace brimvale
