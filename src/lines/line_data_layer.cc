#include "lines/line_data_layer.h"

#include "bb/c_business_basic.h"
#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

cBusinessBasic& LineDataLayer() {
  const std::shared_ptr<cBusinessBasic>& instance = Process().data_layer;
  if (!instance) RaiseStandard(kErrObjectNotSet);
  return *instance;
}

}  // namespace brimvale
