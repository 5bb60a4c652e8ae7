#ifndef BRIMVALE_LINES_LINE_DATA_LAYER_H_
#define BRIMVALE_LINES_LINE_DATA_LAYER_H_

namespace brimvale {

class cBusinessBasic;

// The process-wide data layer instance that the LINE classes work through (InitializeVBB creates
// it). Raises 91 (object variable not set) when there is none.
cBusinessBasic& LineDataLayer();

}  // namespace brimvale

#endif  // BRIMVALE_LINES_LINE_DATA_LAYER_H_
