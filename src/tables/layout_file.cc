#include "tables/layout_file.h"

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "platform/cp1252.h"
#include "platform/error.h"

namespace brimvale {

namespace {

constexpr const char* kSource = "Layout";
constexpr size_t kMaxNameLength = 64;

// A word quoted in a message: the layout file is the user's text, but a stray control byte must
// not reach the terminal.
std::string Quoted(std::string_view word) {
  return "\"" + EscapeControlBytes(word.substr(0, kMaxNameLength)) + "\"";
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size() || line[at] == '#') break;
    const size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

bool IsFieldName(std::string_view word) {
  if (word.empty() || word.size() > kMaxNameLength) return false;
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  if (!letter(word[0])) return false;
  for (char c : word) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Logical file names as the links file holds them: printable, no blanks.
bool IsFileName(std::string_view word) {
  if (word.empty() || word.size() > kMaxNameLength) return false;
  for (char c : word) {
    if (IsControlByte(static_cast<unsigned char>(c)) || c == ' ') return false;
  }
  return true;
}

std::string Upper(std::string_view word) {
  std::string upper(word);
  // ASCII only, whatever the locale says of other letters.
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A whole number from low to high, or nothing.
std::optional<int32_t> Number(std::string_view word, int32_t low, int32_t high) {
  if (word.empty() || word.size() > 9) return std::nullopt;
  int32_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(const std::string& source) { layout_.source = source; }

  void Line(std::string_view text, int32_t line) {
    line_ = line;
    const std::vector<std::string_view> words = Words(text);
    if (words.empty()) return;
    const std::string directive = Upper(words[0]);
    if (directive == "FILE" || directive == "EXTENSION" || directive == "INDEX") {
      if (words.size() != 2 || !IsFileName(words[1])) {
        Fail(std::string(words[0]) + " takes one logical file name");
      }
      std::string& slot = directive == "FILE"        ? layout_.file
                          : directive == "EXTENSION" ? layout_.extension
                                                     : layout_.index;
      if (!slot.empty()) Fail(std::string(words[0]) + " is given twice");
      slot = std::string(words[1]);
      return;
    }
    if (directive != "FIELD") {
      Fail("unknown word " + Quoted(words[0]) + " (expected file, extension, index or field)");
    }
    Field(words);
  }

  Layout Finish() {
    if (layout_.file.empty()) Fail("the layout names no file (a line \"file NAME\")");
    if (layout_.fields.empty()) Fail("the layout declares no field");
    if (!layout_.index.empty() && layout_.KeyField() == nullptr) {
      Fail("an index is named but no field is marked key");
    }
    return std::move(layout_);
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    RaiseLayoutError(layout_.source, line_, reason);
  }

  void Field(const std::vector<std::string_view>& words) {
    if (words.size() < 4) Fail("a field needs a name, a position and a kind");
    if (layout_.fields.size() == kMaxLayoutFields) {
      Fail("more than " + std::to_string(kMaxLayoutFields) + " fields");
    }
    LayoutField field;
    field.line = line_;
    if (!IsFieldName(words[1])) {
      Fail("the field name " + Quoted(words[1]) +
           " is not a name (letters, digits and _, not starting with a digit, at most 64)");
    }
    field.name = std::string(words[1]);
    const std::string folded = Upper(field.name);
    if (folded == "RECORD" || folded == "DELETED") {
      Fail("the field name " + Quoted(words[1]) + " is kept for the record number and state");
    }
    if (!names_.insert(folded).second) Fail("the field " + Quoted(words[1]) + " is declared twice");
    const std::optional<int32_t> position = Number(words[2], 1, 65535);
    if (!position) Fail("the position " + Quoted(words[2]) + " is not a number from 1 to 65535");
    field.position = *position;

    const std::string kind = Upper(words[3]);
    size_t next = 4;
    auto argument = [&](const char* what) -> std::string_view {
      if (next >= words.size()) Fail("a " + kind_word(kind) + " field needs " + what);
      return words[next++];
    };
    if (kind == "INTEGER" || kind == "MONEY") {
      const std::string code = Upper(argument("an integer code (B, C, D, I, J, K or L)"));
      if (code.size() != 1 || FieldWidth(code[0]) == 0) {
        Fail("unknown integer code " + Quoted(code) + " (B, C, D, I, J, K or L)");
      }
      field.kind = kind == "INTEGER" ? FieldKind::kInteger : FieldKind::kMoney;
      field.code = code[0];
      if (field.kind == FieldKind::kMoney) {
        const std::string_view scale = argument("a number of decimals (0 to 4)");
        const std::optional<int32_t> decimals = Number(scale, 0, 4);
        if (!decimals) Fail("the decimals " + Quoted(scale) + " are not a number from 0 to 4");
        field.scale = *decimals;
      }
    } else if (kind == "TEXT" || kind == "PACKED") {
      const std::string_view width = argument("a width");
      const std::optional<int32_t> value = Number(width, 1, 65535);
      if (!value) Fail("the width " + Quoted(width) + " is not a number from 1 to 65535");
      field.kind = kind == "TEXT" ? FieldKind::kText : FieldKind::kPacked;
      field.width = *value;
      if (field.kind == FieldKind::kText && next < words.size() && Upper(words[next]) == "TRIM") {
        field.trim = true;
        ++next;
      }
    } else if (kind == "DATE") {
      const std::string form = Upper(argument("a date form (C, J, D, K or R)"));
      if (form.size() != 1 || std::string_view("CJDKR").find(form[0]) == std::string_view::npos) {
        Fail("unknown date form " + Quoted(form) + " (C, J, D, K or R)");
      }
      field.kind = FieldKind::kDate;
      field.code = form[0];
    } else if (kind == "FLAG") {
      field.kind = FieldKind::kFlag;
    } else {
      Fail("unknown kind " + Quoted(words[3]) + " (integer, text, packed, date, money or flag)");
    }
    if (next < words.size() && Upper(words[next]) == "KEY") {
      if (layout_.KeyField() != nullptr) Fail("more than one field is marked key");
      field.key = true;
      ++next;
    }
    if (next < words.size()) Fail("unexpected " + Quoted(words[next]) + " after the field");
    layout_.fields.push_back(std::move(field));
  }

  static std::string kind_word(const std::string& kind) {
    std::string lower = kind;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
  }

  Layout layout_;
  std::set<std::string> names_;
  int32_t line_ = 0;
};

}  // namespace

void RaiseLayoutError(const std::string& source, int32_t line, const std::string& reason) {
  std::string where = source;
  if (line > 0) where += ":" + std::to_string(line);
  Raise(kErrInvalidCall, kSource, where + ": " + reason);
}

Layout ParseLayout(std::string_view text, const std::string& source) {
  Parser parser(source);
  int32_t line = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(at, end - at);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    parser.Line(row, ++line);
    at = end + 1;
  }
  return parser.Finish();
}

Layout LoadLayoutFile(const std::filesystem::path& path) {
  const std::string shown = EscapeControlBytes(path.string());
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) RaiseLayoutError(shown, 0, "cannot be read: " + error.message());
  if (size > kMaxLayoutFileBytes) {
    RaiseLayoutError(shown, 0, "is larger than " + std::to_string(kMaxLayoutFileBytes) + " bytes");
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) RaiseLayoutError(shown, 0, "cannot be read");
  std::string content = text.str();
  if (content.size() > kMaxLayoutFileBytes) content.resize(kMaxLayoutFileBytes);
  return ParseLayout(content, shown);
}

std::optional<Layout> FindLayout(const std::filesystem::path& folder, const std::string& name) {
  if (!IsFileName(name) || name.find_first_of("/\\:") != std::string::npos || name == "." ||
      name == "..") {
    return std::nullopt;
  }
  const std::filesystem::path path = folder / (name + ".layout");
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  Layout layout = LoadLayoutFile(path);
  CheckLayoutDescribes(layout, name);
  return layout;
}

bool SameLogicalName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

void CheckLayoutDescribes(const Layout& layout, const std::string& name) {
  if (!SameLogicalName(layout.file, name)) {
    RaiseLayoutError(layout.source, 0,
                     "describes " + Quoted(layout.file) + ", not " + Quoted(name));
  }
}

void CheckLayoutFits(const Layout& layout, int32_t record_length) {
  for (const LayoutField& field : layout.fields) {
    const int64_t end = int64_t{field.position} + field.Bytes() - 1;
    if (end > record_length) {
      RaiseLayoutError(layout.source, field.line,
                       "the field " + field.name + " ends at byte " + std::to_string(end) +
                           ", beyond the record's " + std::to_string(record_length) + " bytes");
    }
  }
}

}  // namespace brimvale
