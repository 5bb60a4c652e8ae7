#ifndef BRIMVALE_FUZZ_FUZZ_FILES_H_
#define BRIMVALE_FUZZ_FUZZ_FILES_H_

// Places fuzz input as a logical file of a data file on the fuzzing host and opens it the way the
// tables would, without a directory file: an entry in the open-file table and a cLogicalFile.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hostbuilder/host_builder.h"
#include "logical/c_logical_file.h"

namespace brimvale::fuzz {

// Writes the data file empty into the host every input starts from (FuzzShare::Begin's build), so
// that each input's bytes are written over it in place rather than as a new file.
void BuildDataFile(hostbuilder::HostBuilder& host);

// Writes bytes as "\\host1\KELDLNK\D1\FUZZDB" from block position on (zero bytes before them).
void PlaceDataFile(std::string_view bytes, int32_t position);

// Writes bytes as PlaceDataFile does and returns the logical file over them (the open-file table
// is created).
std::shared_ptr<cLogicalFile> PlaceLogicalFile(std::string_view bytes, const std::string& type,
                                               int32_t position, int32_t record_length,
                                               int32_t last_record);

}  // namespace brimvale::fuzz

#endif  // BRIMVALE_FUZZ_FUZZ_FILES_H_
