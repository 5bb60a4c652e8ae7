#ifndef BRIMVALE_TESTS_SUPPORT_DIAGNOSIS_STEPS_H_
#define BRIMVALE_TESTS_SUPPORT_DIAGNOSIS_STEPS_H_

// The step of a diagnosis by its id, for tests that check one step of a whole report.

#include <gtest/gtest.h>

#include <string>

#include "app/diagnosis.h"

namespace brimvale::testing {

// The step with id; a failure, and an empty step, when the report has none.
inline const DiagnosisStep& StepOf(const Diagnosis& diagnosis, const std::string& id) {
  for (const auto& step : diagnosis.steps) {
    if (step.id == id) return step;
  }
  static const DiagnosisStep none;
  ADD_FAILURE() << "no step " << id;
  return none;
}

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_DIAGNOSIS_STEPS_H_
