#include "bb/c_business_basic.h"

#include "env/data_layer_startup.h"

namespace brimvale {

std::shared_ptr<cBusinessBasic> cBusinessBasic::Create() {
  DataLayerStartup();
  return std::shared_ptr<cBusinessBasic>(new cBusinessBasic());
}

cBusinessBasic::~cBusinessBasic() { DataLayerTeardown(); }

}  // namespace brimvale
