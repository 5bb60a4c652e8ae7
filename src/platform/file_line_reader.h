#ifndef BRIMVALE_PLATFORM_FILE_LINE_READER_H_
#define BRIMVALE_PLATFORM_FILE_LINE_READER_H_

#include <memory>

#include "platform/platform.h"

namespace brimvale {

// Reads any file line by line from its start, whatever backend opened it: in pieces of up to
// 64 KiB, no larger than what the open says is left, and growing from 1 KiB where it says nothing.
// Lines end at LF; a CR before it is dropped. A read error raises from AtEndOfStream or ReadLine:
// only the opening of a text file is silent.
std::unique_ptr<TextReader> MakeFileLineReader(std::unique_ptr<RandomAccessFile> file);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_FILE_LINE_READER_H_
