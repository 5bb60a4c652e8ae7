#ifndef BRIMVALE_TESTS_SUPPORT_ERRORS_H_
#define BRIMVALE_TESTS_SUPPORT_ERRORS_H_

// Small helpers shared by the tests: the error a call raises, and byte strings from numbers.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/error.h"

namespace brimvale::testing {

// The number of the BBError the call raises; 0 when it raises nothing.
inline int32_t RaisedNumber(const std::function<void()>& call) {
  try {
    call();
  } catch (const BBError& e) {
    return e.number();
  }
  return 0;
}

// The BBError the call raises; a test failure when it raises nothing.
template <typename F>
BBError ErrorOf(F&& call) {
  try {
    call();
  } catch (const BBError& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return BBError(0, "", "");
}

// A byte string from byte values.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_ERRORS_H_
