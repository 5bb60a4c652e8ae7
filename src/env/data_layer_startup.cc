// Placeholder: the start-up lands with the links and logical-file tables.
#include "env/data_layer_startup.h"

namespace brimvale {

void DataLayerStartup() {}
void DataLayerTeardown() {}

}  // namespace brimvale
