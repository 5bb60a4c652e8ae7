#ifndef BRIMVALE_TOOLS_BBTOOL_BBTOOL_COMMANDS_H_
#define BRIMVALE_TOOLS_BBTOOL_BBTOOL_COMMANDS_H_

// bbtool's commands over a started data layer.

#include <ostream>

#include "bb/c_business_basic.h"
#include "bbtool_options.h"

namespace brimvale::bbtool {

// Starts the data layer as the connection test does (qVXCatalog.ini in TEMP), quietly unless
// options.verbose, and returns the process-wide instance. Raises 91 "bbtool" when there is no
// configuration or the system share did not answer, and the start-up's own error, with the step
// it stopped at, when the start-up failed.
cBusinessBasic& StartDataLayer();

// Writes the command's output to out. Raises the data layer's errors.
void RunCommand(const Options& options, cBusinessBasic& bb, std::ostream& out);

}  // namespace brimvale::bbtool

#endif  // BRIMVALE_TOOLS_BBTOOL_BBTOOL_COMMANDS_H_
