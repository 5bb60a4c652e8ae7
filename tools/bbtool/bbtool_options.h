#ifndef BRIMVALE_TOOLS_BBTOOL_BBTOOL_OPTIONS_H_
#define BRIMVALE_TOOLS_BBTOOL_BBTOOL_OPTIONS_H_

// The command line of bbtool.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimvale::bbtool {

enum class Command { kLinks, kLines, kKeys, kFind, kCount, kRead, kExport };

struct Options {
  Command command = Command::kLinks;
  std::string name;    // logical file (keys, find, count, read)
  std::string key;     // find: the key bytes, from hexadecimal or text
  int32_t record = 0;  // read: the record number
  bool json = false;
  bool csv = false;       // lines only
  bool reverse = false;   // keys only
  bool text_key = false;  // find only: the key operand is text as it stands
  bool verbose = false;   // show the start-up's progress lines on stderr
  bool help = false;
  bool version = false;  // print bbtool's version and end
  std::optional<std::string> share_root;
  // export
  bool all = false;                    // every logical file of the links table
  bool deleted = false;                // the records that are not live too
  std::optional<std::string> sqlite;   // the SQLite database written
  std::optional<std::string> layout;   // the layout file of NAME
  std::optional<std::string> layouts;  // the folder of layout files (NAME.layout)
};

// Parses the arguments after the program name. Returns nothing and sets error on a usage error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

}  // namespace brimvale::bbtool

#endif  // BRIMVALE_TOOLS_BBTOOL_BBTOOL_OPTIONS_H_
