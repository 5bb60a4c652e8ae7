#include "bbtool_options.h"

#include <charconv>
#include <map>

#include "bbtool_format.h"

namespace brimvale::bbtool {

namespace {

struct CommandInfo {
  Command command;
  size_t operands;  // after the command word
};

const std::map<std::string, CommandInfo>& Commands() {
  static const std::map<std::string, CommandInfo> commands = {
      {"links", {Command::kLinks, 0}},   {"lines", {Command::kLines, 0}},
      {"keys", {Command::kKeys, 1}},     {"find", {Command::kFind, 2}},
      {"count", {Command::kCount, 1}},   {"read", {Command::kRead, 2}},
      {"export", {Command::kExport, 1}},
  };
  return commands;
}

// "-" and decimal digits: an operand (a record number), not an option.
bool IsNegativeNumber(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         arg.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The key bytes of find's operand: text as it stands with --text; otherwise text in double
// quotes (the form the output shows, escapes included) or hexadecimal digits.
std::optional<std::string> ParseKey(const std::string& operand, bool text) {
  if (text) return Utf8ToCp1252(operand);
  if (!operand.empty() && operand.front() == '"') return FromQuotedText(operand);
  return FromHex(operand);
}

// The slot of an option that takes a value, or nullptr.
std::optional<std::string>* ValueOption(Options& options, const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  if (name == "--share-root") return &options.share_root;
  if (name == "--sqlite") return &options.sqlite;
  if (name == "--layout") return &options.layout;
  if (name == "--layouts") return &options.layouts;
  return nullptr;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  std::vector<std::string> words;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || IsNegativeNumber(arg)) {
      words.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--reverse") {
      options.reverse = true;
    } else if (arg == "--text") {
      options.text_key = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--all") {
      options.all = true;
    } else if (arg == "--deleted") {
      options.deleted = true;
    } else if (std::optional<std::string>* slot = ValueOption(options, arg)) {
      // --option VALUE or --option=VALUE
      const std::string name = arg.substr(0, arg.find('='));
      std::string value;
      if (arg.find('=') != std::string::npos) {
        value = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      if (value.empty()) {
        error = name + " needs " +
                (name == "--share-root" || name == "--layouts" ? "a directory" : "a file");
        return std::nullopt;
      }
      *slot = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option: " + arg;
      return std::nullopt;
    } else {
      words.push_back(arg);
    }
  }
  if (options.help || options.version) return options;
  if (words.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  auto found = Commands().find(words[0]);
  if (found == Commands().end()) {
    error = "unknown command: " + words[0];
    return std::nullopt;
  }
  options.command = found->second.command;
  const bool export_all = options.command == Command::kExport && options.all;
  if (export_all ? words.size() != 1 : words.size() - 1 != found->second.operands) {
    if (export_all) {
      error = "export --all takes no operand";
      return std::nullopt;
    }
    error = words[0] + " takes " + std::to_string(found->second.operands) + " operand(s)";
    return std::nullopt;
  }
  const bool exporting = options.command == Command::kExport;
  if (options.csv && options.command != Command::kLines && !exporting) {
    error = "--csv is for lines and export only";
    return std::nullopt;
  }
  if (int{options.csv} + int{options.json} + int{options.sqlite.has_value()} > 1) {
    error = options.sqlite ? "--sqlite, --csv and --json exclude each other"
                           : "--csv and --json exclude each other";
    return std::nullopt;
  }
  if (!exporting &&
      (options.all || options.deleted || options.sqlite || options.layout || options.layouts)) {
    error = "--all, --deleted, --sqlite, --layout and --layouts are for export only";
    return std::nullopt;
  }
  if (exporting && !options.csv && !options.json && !options.sqlite) {
    error = "export needs --csv, --json or --sqlite FILE";
    return std::nullopt;
  }
  if (options.all && !options.sqlite) {
    error = "export --all writes a SQLite database: give --sqlite FILE";
    return std::nullopt;
  }
  if (options.all && options.layout) {
    error = "--layout names the layout of one file: use --layouts DIR with --all";
    return std::nullopt;
  }
  if (options.reverse && options.command != Command::kKeys) {
    error = "--reverse is for keys only";
    return std::nullopt;
  }
  if (options.text_key && options.command != Command::kFind) {
    error = "--text is for find only";
    return std::nullopt;
  }
  if (words.size() > 1) options.name = words[1];
  if (options.command == Command::kFind) {
    std::optional<std::string> key = ParseKey(words[2], options.text_key);
    if (!key) {
      error = options.text_key
                  ? "not Windows-1252 text: " + words[2]
                  : "not a key (hexadecimal digits, or text in double quotes): " + words[2];
      return std::nullopt;
    }
    options.key = *key;
  }
  if (options.command == Command::kRead) {
    const std::string& text = words[2];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), options.record);
    if (ec != std::errc() || end != text.data() + text.size()) {
      error = "not a record number: " + text;
      return std::nullopt;
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: bbtool [options] [--] COMMAND [operands]\n"
         "\n"
         "Inspects the host's Business Basic files through the data-access library. bbtool only\n"
         "reads: it creates and changes nothing on the host, and a file that is missing is\n"
         "reported as missing.\n"
         "\n"
         "Commands:\n"
         "  links              the links table: link name and directory file\n"
         "  lines              every live LINE record with every property\n"
         "  keys NAME          the keys of index NAME in order, with their records\n"
         "  find NAME KEY      one key search: the key found and the record (negative when\n"
         "                     the key found is not the key asked for, 0 above every key);\n"
         "                     KEY is hexadecimal digits (000C41), text in double quotes as\n"
         "                     keys are shown ('\"PUMP\"'), or text with --text\n"
         "  count NAME         the number of keys of index NAME\n"
         "  read NAME RECNO    record RECNO of logical file NAME as a hex dump\n"
         "  export NAME (--csv | --json | --sqlite FILE)\n"
         "                     every live record of NAME decoded by its layout, in record\n"
         "                     order (an index: its keys and records)\n"
         "  export --all --sqlite FILE\n"
         "                     every logical file of the links table into one SQLite database\n"
         "\n"
         "Options:\n"
         "  --json             machine output (links [[link, directory file], ...];\n"
         "                     lines [{property: value, ...}, ...];\n"
         "                     keys [[hexkey, record, text or null], ...];\n"
         "                     find {\"key\": hexkey, \"rec\": n, \"text\": text or null};\n"
         "                     count {\"count\": n}; read {\"hex\": bytes})\n"
         "  --csv              lines and export as CSV with a header row (CR LF line ends)\n"
         "  --reverse          keys from the last to the first\n"
         "  --text             find: KEY is text as it stands\n"
         "  --deleted          export: the records that are not live too, with a deleted column\n"
         "  --layout FILE      export: the layout of NAME (see docs/layouts.md)\n"
         "  --layouts DIR      export: the folder of layouts, NAME.layout for each file\n"
         "                     (default: $BRIMVALE_LAYOUTS; LINEL has its layout built in)\n"
         "  --verbose          show the data layer's start-up lines on stderr\n"
         "  --share-root DIR   the directory holding the shares: \\\\server\\share\\rest is\n"
         "                     DIR/server/share/rest (default: $BRIMVALE_SHARE_ROOT)\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "  --                 ends the options (a negative number is an operand anyway)\n"
         "\n"
         "How values are shown. Host text is Windows-1252, written as UTF-8. Texts keep their\n"
         "padding: trailing blanks are part of the value. The lines table and CSV show every text\n"
         "in double quotes, so the blanks stay visible (in the table a quote inside is \\\", in\n"
         "CSV it is doubled). Tables and CSV write a control byte (00-1F, 7F and the unassigned\n"
         "81, 8D, 8F, 90, 9D) as \\xNN and a backslash as \\\\; the links table shows its names\n"
         "so escaped, without quotes. JSON writes texts as strings, control bytes as \\u00NN.\n"
         "An empty value is nothing in the table and CSV and null in JSON; money has four\n"
         "decimals, dates are YYYY-MM-DD, commodity codes are one text in the table and CSV and\n"
         "an array in JSON. Keys are bytes padded with zero bytes to the key length: a key whose\n"
         "bytes before that padding are all printable is shown as text in double quotes (the\n"
         "padding as \\x00), any other key as hexadecimal; JSON gives both (text null when the\n"
         "key is not text). The hex dump shows printable ASCII beside the bytes, '.' for others.\n"
         "\n"
         "The configuration is qVXCatalog.ini in the directory named by TEMP.\n"
         "\n"
         "Exit status: 0 success; 2 an error, including output that could not be written (a\n"
         "message on stderr: number, source and description, and the file and record\n"
         "concerned); 64 bad command line.\n";
}

}  // namespace brimvale::bbtool
