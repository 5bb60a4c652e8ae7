#ifndef BRIMVALE_KEYED_INDEX_CORRUPTION_H_
#define BRIMVALE_KEYED_INDEX_CORRUPTION_H_

// The one error of a damaged index file. Every check of host bytes in the key operations ends
// here, so a damaged index always fails the same way, before anything outside a block is read.

#include <cstdint>
#include <string>

#include "logical/c_logical_file.h"
#include "platform/error.h"

namespace brimvale {

// The description: "Index is damaged.  File: " + FileName + " Block: " + block in signed-blank
// decimal (block 0 is the header).
std::string IndexDamagedDescription(const cLogicalFile& file, int32_t block);

// The error itself: kErrIndexDamaged with source (the key operation that found the damage,
// "KFind", "KNext", ...) and the description above. The key operations throw it where they find
// the damage: a damaged index raises on every operation, and each frame between the check and
// the handler costs the unwinder.
BBError IndexDamagedError(const cLogicalFile& file, int32_t block, const char* source);

// Raises IndexDamagedError(file, block, source).
[[noreturn]] void RaiseIndexDamaged(const cLogicalFile& file, int32_t block, const char* source);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_INDEX_CORRUPTION_H_
