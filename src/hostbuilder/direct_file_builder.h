#ifndef BRIMVALE_HOSTBUILDER_DIRECT_FILE_BUILDER_H_
#define BRIMVALE_HOSTBUILDER_DIRECT_FILE_BUILDER_H_

// Builds direct files as InitFile lays them out (header -2, free-list head, highest used record,
// active count; zero records) with live records placed and deleted records chained on the free
// list the way DelRec leaves them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hostbuilder/host_builder.h"

namespace brimvale::hostbuilder {

struct DirectFileContents {
  int32_t record_length = 0;
  int32_t last_record = 0;
  // Live records by number: record_length bytes each, in-use marker (positions 1-2) 1 or more.
  std::map<int32_t, std::string> records;
  // Deleted records in the order they were deleted: the last one is the free-list head, each
  // one points to the one deleted before it, the first to -1.
  std::vector<int32_t> deleted;
  // Highest record number ever handed out; -1 = the highest of records and deleted (0 if none).
  int32_t highest_used = -1;
};

// A live record: in-use marker (2 bytes, big-endian) then payload, cut or padded with zero bytes
// to record_length.
std::string LiveRecord(int32_t record_length, const std::string& payload, int32_t marker = 1);

// The logical file's bytes from its record zero on: the 512-byte header block, overlaid by
// records 1 .. last_record. Throws std::invalid_argument for a record number outside
// 1 .. last_record, a record of the wrong length or without an in-use marker, a number both live
// and deleted or deleted twice.
std::string BuildDirectFile(const DirectFileContents& contents);

// Places the file at block position of a data file and adds its directory entry (type 'L').
void PlaceDirectFile(DataFileBuilder& data_file, const std::string& name, int32_t position,
                     const DirectFileContents& contents);

}  // namespace brimvale::hostbuilder

#endif  // BRIMVALE_HOSTBUILDER_DIRECT_FILE_BUILDER_H_
