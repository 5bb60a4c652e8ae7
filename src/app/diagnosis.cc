#include "app/diagnosis.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "app/diagnosis_steps.h"
#include "app/run_report.h"
#include "platform/error.h"
#include "platform/share_path.h"
#include "state/c_system.h"

namespace brimvale {

const char* StatusName(StepStatus status) {
  switch (status) {
    case StepStatus::kOk:
      return "ok";
    case StepStatus::kWarning:
      return "warning";
    case StepStatus::kFailed:
      return "failed";
    case StepStatus::kSkipped:
      return "skipped";
  }
  return "failed";
}

bool Diagnosis::Passed() const { return FirstFailure() == nullptr; }

const DiagnosisStep* Diagnosis::FirstFailure() const {
  for (const DiagnosisStep& step : steps) {
    if (step.status == StepStatus::kFailed) return &step;
  }
  return nullptr;
}

int Diagnosis::ExitCode() const { return Passed() ? kExitPassed : kExitNotPassed; }

DiagnosisStep StepOk(std::string found) {
  DiagnosisStep step;
  step.status = StepStatus::kOk;
  step.found = std::move(found);
  return step;
}

DiagnosisStep StepWarning(std::string found, std::string cause, std::string remedy) {
  DiagnosisStep step{std::string(),    StepStatus::kWarning, std::move(found),
                     std::move(cause), std::move(remedy),    0};
  return step;
}

DiagnosisStep StepFailed(std::string found, std::string cause, std::string remedy) {
  DiagnosisStep step{std::string(),    StepStatus::kFailed, std::move(found),
                     std::move(cause), std::move(remedy),   0};
  return step;
}

DiagnosisStep StepSkipped(std::string reason) {
  DiagnosisStep step;
  step.status = StepStatus::kSkipped;
  step.found = std::move(reason);
  return step;
}

void DiagnosisContext::Private(const std::string& text, const std::string& kind) {
  if (text.empty() || report == nullptr) return;
  auto& texts = report->private_texts;
  if (std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text; })) {
    return;
  }
  std::string placeholder = "<" + kind + ">";
  if (kind == "address" || kind == "path") {
    const auto count = std::count_if(texts.begin(), texts.end(), [&](const auto& t) {
      return t.second.rfind("<" + kind + "-", 0) == 0;
    });
    placeholder = "<" + kind + "-" + std::to_string(count + 1) + ">";
  }
  texts.emplace_back(text, placeholder);
}

DiagnosedFile* DiagnosisContext::File(const std::string& name) {
  for (DiagnosedFile& file : files) {
    if (file.name == name) return &file;
  }
  return nullptr;
}

std::string SystemShareOf(const DiagnosisContext& context) {
  return SystemShareRoot(context.server);
}

std::string MappedPath(const DiagnosisContext& context, const std::string& share_path) {
  if (context.share_root.empty()) return std::string();
  return MapSharePath(context.share_root, share_path).value_or(std::string());
}

Diagnosis RunDiagnosis(const DiagnosisObserver& observer) {
  using Check = DiagnosisStep (*)(DiagnosisContext&);
  static constexpr std::array<Check, kDiagnosisStepIds.size()> kChecks = {
      CheckConfiguration, CheckName,         CheckPort,        CheckLogon,
      CheckDataShare,     CheckCatalogShare, CheckTerminalMap, CheckLinks,
      CheckDirectory,     CheckDataFiles,    CheckLines,       CheckSpeed};
  Diagnosis report;
  DiagnosisContext context;
  context.report = &report;
  bool stopped = false;
  for (size_t at = 0; at < kChecks.size(); ++at) {
    if (stopped) {
      DiagnosisStep step = StepSkipped(kStoppedSkip);
      step.id = kDiagnosisStepIds[at];
      report.steps.push_back(std::move(step));
      continue;
    }
    const auto started = std::chrono::steady_clock::now();
    DiagnosisStep step;
    // A step's own failure is its finding; the steps after it still run.
    try {
      step = kChecks[at](context);
    } catch (const BBError& error) {
      step = StepFailed("error " + std::to_string(error.number()) + " (" + error.source() +
                            "): " + error.description(),
                        "the check ended with an error it did not expect",
                        "Look at the error's text; run the diagnosis again once it is fixed.");
    } catch (const std::exception& error) {
      step = StepFailed(std::string("internal error: ") + error.what(),
                        "the check ended with an error it did not expect",
                        "Run the diagnosis again; report the text above when it stays.");
    }
    step.id = kDiagnosisStepIds[at];
    step.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    report.steps.push_back(std::move(step));
    if (observer && !observer(at, report.steps.back())) stopped = true;
  }
  return report;
}

}  // namespace brimvale
