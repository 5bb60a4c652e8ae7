#ifndef BRIMVALE_BB_C_BUSINESS_BASIC_H_
#define BRIMVALE_BB_C_BUSINESS_BASIC_H_

#include <memory>

namespace brimvale {

// The Business Basic data-access interface. An instance holds no file state: every instance works
// on the process's shared tables. Creating one runs the data layer start-up; releasing one (when
// the last reference goes) runs the teardown, which releases the tables for every instance.
class cBusinessBasic {
 public:
  // Runs the start-up; raises its errors (91 when the terminal map is missing, the links file's
  // errors), in which case no instance exists and no teardown runs.
  static std::shared_ptr<cBusinessBasic> Create();

  cBusinessBasic(const cBusinessBasic&) = delete;
  cBusinessBasic& operator=(const cBusinessBasic&) = delete;
  ~cBusinessBasic();

 private:
  cBusinessBasic() = default;
};

}  // namespace brimvale

#endif  // BRIMVALE_BB_C_BUSINESS_BASIC_H_
