#include "app/headless_runner.h"

#include "app/run_sequence.h"
#include "app/shown_text.h"
#include "platform/cp1252.h"
#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// Restores the process's sink on every way out.
class ScopedSink {
 public:
  explicit ScopedSink(ProgressSink* sink) : previous_(Process().sink) { Process().sink = sink; }
  ~ScopedSink() { Process().sink = previous_; }
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

 private:
  ProgressSink* previous_;
};

// Shown host text (shown_text.h) as terminal text: decoded, an entry's CR LF shown as a plain
// line break.
std::string Readable(const std::string& shown_text) {
  std::string text = Cp1252ToUtf8(shown_text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string ReadableEntry(ListId list, const std::string& entry) {
  return Readable(ShownEntry(list, entry));
}

std::string ReadableLine(const std::string& text) { return Readable(ShownLine(text)); }

void PrintSection(std::ostream& out, const char* heading, ListId list,
                  const std::vector<std::string>& lines) {
  out << "\n== " << heading << "\n";
  for (const std::string& line : lines) out << ReadableEntry(list, line) << "\n";
}

// The line test's progress on one terminal line: rewritten in place, cleared before other output.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream* terminal)
      : terminal_(terminal), previous_(Process().line_test_progress) {
    if (terminal_ == nullptr) return;
    Process().line_test_progress = [this](int32_t records_read, int32_t last_record) {
      *terminal_ << "\r\033[K     line test: " << records_read << " of " << last_record
                 << " records read" << std::flush;
      shown_ = true;
    };
  }
  ~ProgressLine() {
    Clear();
    if (terminal_ != nullptr) Process().line_test_progress = previous_;
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Clear() {
    if (!shown_) return;
    *terminal_ << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  std::ostream* terminal_;
  std::function<void(int32_t, int32_t)> previous_;
  bool shown_ = false;
};

}  // namespace

RunReport RunOnce(const std::function<void(ListId, const std::string&)>& on_line) {
  MemorySink sink;
  if (on_line) sink.SetObserver(on_line);
  ScopedSink scoped(&sink);

  RunReport report;
  {
    RunSequence run;
    report.label2 = run.Label2();
    try {
      run.Start();
    } catch (const BBError&) {
      report.error = run.failure();
    }
    report.lbl_os = run.lblOS();
    report.passed = run.Passed();
    report.verdict = run.Verdict();
  }  // Unload: the own instance goes while the sink still listens.
  for (int list = 1; list <= 4; ++list) {
    report.lists[static_cast<size_t>(list - 1)] = sink.Lines(static_cast<ListId>(list));
  }
  return report;
}

int RunHeadless(bool json, std::ostream& out, std::ostream& err, std::ostream* terminal) {
  RunReport report;
  ProgressLine progress(terminal);
  if (json) {
    report = RunOnce();
    progress.Clear();
    out << ToJson(report) << std::endl;
  } else {
    out << "== cBusinessbasic init\n";
    report = RunOnce([&out, &progress](ListId list, const std::string& line) {
      if (list != ListId::kList1) return;
      progress.Clear();
      out << ReadableEntry(ListId::kList1, line) << std::endl;
    });
    progress.Clear();
    PrintSection(out, "Linksfile contents", ListId::kList2, report.lists[1]);
    PrintSection(out, "Line file contents", ListId::kList3, report.lists[2]);
    PrintSection(out, "Environment and System Information", ListId::kList4, report.lists[3]);
    out << "\n" << ReadableLine(report.label2) << "\n" << ReadableLine(report.lbl_os) << "\n\n";
    out << ReadableLine(report.verdict) << "\n";
    out.flush();
  }
  if (report.error) {
    const RunError shown = ShownError(*report.error);
    err << "brimvale: the run ended with error " << shown.number << " (" << Readable(shown.source)
        << "): " << Readable(shown.description) << "\n";
    if (!shown.detail.empty()) err << "brimvale: " << Readable(shown.detail) << "\n";
    err.flush();
  }
  return report.ExitCode();
}

}  // namespace brimvale
