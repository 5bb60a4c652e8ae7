#include "app/diagnosis_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/run_report.h"
#include "codec/text_helpers.h"
#include "platform/cp1252.h"

namespace brimvale {

namespace {

std::string Shown(const Diagnosis& diagnosis, const std::string& text, bool redact) {
  return ShownText(redact ? Redacted(diagnosis, text) : text);
}

}  // namespace

std::string ShownText(std::string_view host_text) {
  return Cp1252ToUtf8(EscapeControlBytes(host_text, ControlEscapes{.keep_tab = true}));
}

std::string Redacted(const Diagnosis& diagnosis, std::string text) {
  std::vector<PrivateText> texts = diagnosis.private_texts;
  std::stable_sort(texts.begin(), texts.end(), [](const PrivateText& a, const PrivateText& b) {
    return a.first.size() > b.first.size();
  });
  for (const auto& [secret, placeholder] : texts) {
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + placeholder.size())) {
      text.replace(at, secret.size(), placeholder);
    }
  }
  return text;
}

std::string DiagnosisText(const Diagnosis& diagnosis, bool redact) {
  std::string out;
  for (const DiagnosisStep& step : diagnosis.steps) {
    std::string mark = StatusName(step.status);
    mark.resize(8, ' ');
    out += mark + step.id + "\n";
    out += "        found:  " + Shown(diagnosis, step.found, redact) + "\n";
    if (step.status == StepStatus::kWarning || step.status == StepStatus::kFailed) {
      out += "        cause:  " + Shown(diagnosis, step.cause, redact) + "\n";
      out += "        remedy: " + Shown(diagnosis, step.remedy, redact) + "\n";
    }
  }
  const DiagnosisStep* failure = diagnosis.FirstFailure();
  out += failure == nullptr ? "Diagnosis: passed\n"
                            : "Diagnosis: not passed, first failure: " + failure->id + "\n";
  return out;
}

std::string DiagnosisJson(const Diagnosis& diagnosis, bool redact) {
  auto text_or_null = [&](const DiagnosisStep& step, const std::string& text) {
    const bool shown = step.status == StepStatus::kWarning || step.status == StepStatus::kFailed;
    return shown ? JsonString(Shown(diagnosis, text, redact)) : std::string("null");
  };
  const DiagnosisStep* failure = diagnosis.FirstFailure();
  std::string out = "{\"diagnosis\": 1, \"passed\": ";
  out += diagnosis.Passed() ? "true" : "false";
  out += ", \"first_failure\": ";
  out += failure == nullptr ? "null" : JsonString(failure->id);
  out += ", \"steps\": [";
  for (size_t at = 0; at < diagnosis.steps.size(); ++at) {
    const DiagnosisStep& step = diagnosis.steps[at];
    if (at > 0) out += ", ";
    out += "{\"id\": " + JsonString(step.id) +
           ", \"status\": " + JsonString(StatusName(step.status)) +
           ", \"found\": " + JsonString(Shown(diagnosis, step.found, redact)) +
           ", \"cause\": " + text_or_null(step, step.cause) +
           ", \"remedy\": " + text_or_null(step, step.remedy) +
           ", \"ms\": " + std::to_string(step.ms) + "}";
  }
  out += "]}\n";
  return out;
}

const char* StepMark(StepStatus status) {
  switch (status) {
    case StepStatus::kOk:
      return "[ok]";
    case StepStatus::kWarning:
      return "[warning]";
    case StepStatus::kFailed:
      return "[failed]";
    case StepStatus::kSkipped:
      return "[skipped]";
  }
  return "[failed]";
}

std::string DiagnosisRowText(const DiagnosisStep& step) {
  std::string row = std::string(StepMark(step.status)) + "  " + step.id + "\n";
  row += "found:  " + ShownText(step.found);
  if (step.status == StepStatus::kWarning || step.status == StepStatus::kFailed) {
    row += "\ncause:  " + ShownText(step.cause);
    row += "\nremedy: " + ShownText(step.remedy);
  }
  return row;
}

std::string DiagnosisStatusLine(size_t steps_done, bool running, const Diagnosis& finished) {
  const size_t total = kDiagnosisStepIds.size();
  if (running) {
    std::string line = "Diagnosing: " + std::to_string(steps_done) + " of " +
                       std::to_string(total) + " steps done";
    if (steps_done < total) line += std::string(", now ") + kDiagnosisStepIds[steps_done] + " ...";
    return line;
  }
  if (finished.steps.empty()) return std::string();
  if (steps_done < finished.steps.size()) {
    return "Diagnosis stopped after " + std::to_string(steps_done) + " of " +
           std::to_string(total) + " steps";
  }
  const DiagnosisStep* failure = finished.FirstFailure();
  return failure == nullptr ? "Diagnosis: passed"
                            : "Diagnosis: not passed, first failure: " + failure->id;
}

}  // namespace brimvale
