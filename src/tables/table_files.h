#ifndef BRIMVALE_TABLES_TABLE_FILES_H_
#define BRIMVALE_TABLES_TABLE_FILES_H_

// Opening the host's files for reading as tables, with the checks every reader makes first.

#include <memory>
#include <string>

#include "bb/c_business_basic.h"

namespace brimvale {

// Starts the data layer as the connection test does (qVXCatalog.ini in TEMP), for reading only:
// every host file is opened for reading and nothing is created, and the engine's one message to
// the user (KFind meeting a block beyond LastRecord) is raised as a damaged index. The start-up's
// progress goes to the process's sink. Returns the process-wide instance. Raises 91 when there is
// no configuration or the system share did not answer, and the start-up's own error, with the step
// it stopped at, when the start-up failed. source names the caller in those errors.
cBusinessBasic& StartReadOnlyDataLayer(const char* source);

// The logical file name, opened (-10 "LogicalOpen" when unknown), with its data file (91 when
// that could not be opened).
std::shared_ptr<cLogicalFile> OpenDataFile(const std::string& name, const char* source);

// An index file whose root block lies within the file: 5 when the file is not of type "I", the
// damaged-index error when its root lies outside. The key operations meet a root beyond LastRecord
// in different ways (KFind shows a message and finds nothing, KCount and KLast raise the damage
// error); checked here first, every reader reports it alike.
std::shared_ptr<cLogicalFile> OpenIndexFile(cBusinessBasic& bb, const std::string& name,
                                            const char* source);

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_TABLE_FILES_H_
