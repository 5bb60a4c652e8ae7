#ifndef BRIMVALE_APP_DIAGNOSIS_H_
#define BRIMVALE_APP_DIAGNOSIS_H_

// The connection diagnosis, beside the Start run: every step between this computer and the
// business data, in order, each saying what it checked, what it found and, when it is not well,
// the likely cause and what to change. A step runs whenever what it needs is there, even after
// an earlier one failed; one that cannot is skipped with the reason. It changes nothing on the
// host but one empty, uniquely named file per writable share, made and removed in its step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brimvale {

enum class StepStatus { kOk, kWarning, kFailed, kSkipped };

// "ok", "warning", "failed", "skipped": the marks of the text report and the JSON's values.
const char* StatusName(StepStatus status);

// The steps' ids, in the order they run; scripts read them from the JSON.
inline constexpr std::array<const char*, 12> kDiagnosisStepIds = {
    "configuration", "name",  "port",      "logon",      "data_share", "catalog_share",
    "terminal_map",  "links", "directory", "data_files", "lines",      "speed"};

struct DiagnosisStep {
  std::string id;
  StepStatus status = StepStatus::kSkipped;
  std::string found;   // what the step checked and found (the skip reason for a skipped step)
  std::string cause;   // not ok: the likely cause
  std::string remedy;  // not ok: what to change
  int64_t ms = 0;
};

// What a redacted report hides: a text (a host name, an address, a user, a path) and the
// placeholder shown instead ("<server>", "<address-1>", "<user>", "<path-1>" ...).
using PrivateText = std::pair<std::string, std::string>;

struct Diagnosis {
  std::vector<DiagnosisStep> steps;  // one per id of kDiagnosisStepIds, in that order
  std::vector<PrivateText> private_texts;

  bool Passed() const;                        // no step failed (warnings allowed)
  const DiagnosisStep* FirstFailure() const;  // nullptr when none failed
  int ExitCode() const;                       // 0 passed, 1 a step failed
};

// Told of each step as soon as it is done, with its index in kDiagnosisStepIds, on the thread that
// runs the diagnosis; its answer says whether to go on. Must not raise.
using DiagnosisObserver = std::function<bool(size_t index, const DiagnosisStep& step)>;

// The reason a step gives that was not run because the diagnosis was stopped.
inline constexpr const char* kStoppedSkip = "the diagnosis was stopped before this step";

// Runs every step against the configuration in the temporary directory, through the process's
// platform. Never raises: an error inside a step fails that step with its number and text. With an
// observer, each step is reported as it ends; when the observer answers false, the steps not yet
// run are skipped with kStoppedSkip (and not reported), so the diagnosis still holds every step.
Diagnosis RunDiagnosis(const DiagnosisObserver& observer = nullptr);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_H_
