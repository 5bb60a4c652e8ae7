#include "bbtool_options.h"

#include <charconv>
#include <map>

#include "bbtool_format.h"

namespace brimvale::bbtool {

namespace {

struct CommandSpec {
  Command command;
  size_t operands;  // after the command word
};

const std::map<std::string, CommandSpec>& Commands() {
  static const std::map<std::string, CommandSpec> commands = {
      {"links", {Command::kLinks, 0}}, {"lines", {Command::kLines, 0}},
      {"keys", {Command::kKeys, 1}},   {"find", {Command::kFind, 2}},
      {"count", {Command::kCount, 1}}, {"read", {Command::kRead, 2}},
  };
  return commands;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options options;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--reverse") {
      options.reverse = true;
    } else if (arg == "--verbose" || arg == "-v") {
      options.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--share-root" || arg.rfind("--share-root=", 0) == 0) {
      std::string root;
      if (arg == "--share-root") {
        if (i + 1 < args.size()) root = args[++i];
      } else {
        root = arg.substr(sizeof("--share-root=") - 1);
      }
      if (root.empty()) {
        error = "--share-root needs a directory";
        return std::nullopt;
      }
      options.share_root = root;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option: " + arg;
      return std::nullopt;
    } else {
      words.push_back(arg);
    }
  }
  if (options.help) return options;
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
  if (words.size() - 1 != found->second.operands) {
    error = words[0] + " takes " + std::to_string(found->second.operands) + " operand(s)";
    return std::nullopt;
  }
  if (options.csv && options.command != Command::kLines) {
    error = "--csv is for lines only";
    return std::nullopt;
  }
  if (options.csv && options.json) {
    error = "--csv and --json exclude each other";
    return std::nullopt;
  }
  if (options.reverse && options.command != Command::kKeys) {
    error = "--reverse is for keys only";
    return std::nullopt;
  }
  if (words.size() > 1) options.name = words[1];
  if (options.command == Command::kFind) {
    std::optional<std::string> key = FromHex(words[2]);
    if (!key) {
      error = "not a hexadecimal key: " + words[2];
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
  return "Usage: bbtool [options] COMMAND [operands]\n"
         "\n"
         "Inspects the host's Business Basic files through the data-access library.\n"
         "\n"
         "Commands:\n"
         "  links              the links table: link name and directory file\n"
         "  lines              every live LINE record with every property\n"
         "  keys NAME          the keys of index NAME in order: hexadecimal key and record\n"
         "  find NAME HEXKEY   one key search: the key found and the record (negative when\n"
         "                     the key found is not the key asked for)\n"
         "  count NAME         the number of keys of index NAME\n"
         "  read NAME RECNO    record RECNO of logical file NAME as a hex dump\n"
         "\n"
         "Options:\n"
         "  --json             machine output (links [[link, directory file], ...];\n"
         "                     lines [{property: value, ...}, ...]; keys [[hexkey, record], ...];\n"
         "                     find {\"key\": hexkey, \"rec\": n}; count {\"count\": n};\n"
         "                     read {\"hex\": bytes})\n"
         "  --csv              lines as CSV with a header row\n"
         "  --reverse          keys from the last to the first\n"
         "  --verbose          show the data layer's start-up lines on stderr\n"
         "  --share-root DIR   the directory holding the shares: \\\\server\\share\\rest is\n"
         "                     DIR/server/share/rest (default: $BRIMVALE_SHARE_ROOT)\n"
         "  --help             show this text\n"
         "\n"
         "The configuration is qVXCatalog.ini in the directory named by TEMP. Host text is\n"
         "shown as Windows-1252 decoded to UTF-8.\n"
         "\n"
         "Exit status: 0 success; 2 an error (number, source and description on stderr);\n"
         "64 bad command line.\n";
}

}  // namespace brimvale::bbtool
