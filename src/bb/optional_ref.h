#ifndef BRIMVALE_BB_OPTIONAL_REF_H_
#define BRIMVALE_BB_OPTIONAL_REF_H_

// An optional by-reference argument of the Business Basic interface. Passing a variable binds the
// argument to it, so whatever the member writes reaches the caller (Orb comes back false after a
// read or write). Passing a value, or leaving the argument out, binds it to a private copy that
// starts as that value or as kDefault; writes to it are dropped.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "codec/variant.h"

namespace brimvale {

template <class T, T kDefault>
class OptionalRef {
 public:
  OptionalRef() : target_(&own_) {}
  OptionalRef(T& variable) : target_(&variable) {}              // NOLINT(runtime/explicit)
  OptionalRef(const T& value) : own_(value), target_(&own_) {}  // NOLINT(runtime/explicit)

  // Bound to a caller's variable or to itself: never copied or moved.
  OptionalRef(const OptionalRef&) = delete;
  OptionalRef& operator=(const OptionalRef&) = delete;

  T& get() { return *target_; }
  const T& value() const { return *target_; }

 private:
  T own_ = kDefault;
  T* target_;
};

// The transport flag of the file members: True when omitted. The physical reads and writes clear
// the variable they are given; the flag never changes a result.
using OrbArgument = OptionalRef<bool, true>;

// PhysLogicalOpen's LastRecord: 0 when omitted (0 asks for the file's own record count).
using LastRecordArgument = OptionalRef<int32_t, 0>;

// A Variant argument of the same kind (Stma's): a Variant variable is bound, so outputs reach it;
// a value (a number, a text, a date, a Variant that is not a variable) or nothing is held as a
// private copy, empty when omitted, whose outputs are dropped.
class VariantArgument {
 public:
  VariantArgument() : target_(&own_) {}
  VariantArgument(Variant& variable) : target_(&variable) {}  // NOLINT(runtime/explicit)
  template <class T, class = std::enable_if_t<!std::is_same_v<T, Variant&> &&
                                              std::is_constructible_v<Variant, T&&>>>
  VariantArgument(T&& value)  // NOLINT(runtime/explicit)
      : own_(std::forward<T>(value)), target_(&own_) {}

  VariantArgument(const VariantArgument&) = delete;
  VariantArgument& operator=(const VariantArgument&) = delete;

  Variant& get() { return *target_; }

 private:
  Variant own_;
  Variant* target_;
};

}  // namespace brimvale

#endif  // BRIMVALE_BB_OPTIONAL_REF_H_
