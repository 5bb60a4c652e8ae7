#include "app/headless_runner.h"

#include "app/run_sequence.h"
#include "codec/cp1252.h"
#include "env/process_state.h"
#include "platform/error.h"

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

// One list entry as terminal text: decoded, an entry's CR LF shown as a plain line break.
std::string Readable(const std::string& host_text) {
  std::string text = Cp1252ToUtf8(host_text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void PrintSection(std::ostream& out, const char* heading, const std::vector<std::string>& lines) {
  out << "\n== " << heading << "\n";
  for (const std::string& line : lines) out << Readable(line) << "\n";
}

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

int RunHeadless(bool json, std::ostream& out, std::ostream& err) {
  RunReport report;
  if (json) {
    report = RunOnce();
    out << ToJson(report) << std::endl;
  } else {
    out << "== cBusinessbasic init\n";
    report = RunOnce([&out](ListId list, const std::string& line) {
      if (list == ListId::kList1) out << Readable(line) << std::endl;
    });
    PrintSection(out, "Linksfile contents", report.lists[1]);
    PrintSection(out, "Line file contents", report.lists[2]);
    PrintSection(out, "Environment and System Information", report.lists[3]);
    out << "\n" << Readable(report.label2) << "\n" << Readable(report.lbl_os) << "\n\n";
    out << Readable(report.verdict) << "\n";
    out.flush();
  }
  if (report.error) {
    err << "brimvale: the run ended with error " << report.error->number << " ("
        << Readable(report.error->source) << "): " << Readable(report.error->description)
        << "\n";
    if (!report.error->detail.empty()) err << "brimvale: " << Readable(report.error->detail) << "\n";
    err.flush();
  }
  return report.ExitCode();
}

}  // namespace brimvale
