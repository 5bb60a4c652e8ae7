#ifndef BRIMVALE_CODEC_SKIP_ON_ERROR_H_
#define BRIMVALE_CODEC_SKIP_ON_ERROR_H_

// Where the system ignores an error and goes on with the next step: the step runs, and an error it
// raises ends that step alone. Whatever the step changed before it raised stays changed.

#include "platform/error.h"

namespace brimvale {

// Runs step; a BBError it raises is dropped. Returns false when the step raised.
template <class Step>
bool SkipOnError(Step&& step) {
  try {
    step();
    return true;
  } catch (const BBError&) {
    return false;
  }
}

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_SKIP_ON_ERROR_H_
