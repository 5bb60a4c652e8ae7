#ifndef BRIMVALE_PLATFORM_FILE_LINE_READER_H_
#define BRIMVALE_PLATFORM_FILE_LINE_READER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/platform.h"

namespace brimvale {

// The most a text file read through the reader may hold (the terminal map, the catalog
// configuration: a few kB on any real computer), and its longest line (the bytes before its LF).
inline constexpr uint64_t kMaxTextFileBytes = uint64_t{1} << 20;
inline constexpr size_t kMaxTextLineBytes = size_t{128} << 10;

// Reads any file line by line from its start, whatever backend opened it: in pieces of up to
// 64 KiB, no larger than what the open says is left, and growing from 1 KiB where it says nothing.
// Lines end at LF; a CR before it is dropped. A read error raises from AtEndOfStream, ReadLine or
// ReadRest: only the opening of a text file is silent. So does a text that passes a limit, once
// the reading gets there, whatever length the file reports: 75 "Path/File access error", source
// "Read", the description naming the limit (memory follows the bytes read).
std::unique_ptr<TextReader> MakeFileLineReader(std::unique_ptr<RandomAccessFile> file);

// The reader is not told the file's name: a caller that knows it gives a limit's error again
// naming the file (shown); any other error returns.
void RaiseNamedIfTextLimit(const BBError& error, const std::string& shown);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_FILE_LINE_READER_H_
