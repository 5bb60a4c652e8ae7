/*
 * Finds one key's value in ini text in a single pass over its lines, and reads that text from a
 * file through the platform's text reader. IniValue tracks whether the latest section header
 * matched and returns at the first matching key line inside a matching section. ReadIniValue hands
 * it the whole file as ReadRest reads it, cut back to whole lines after a read error.
 */
#include "platform/ini_reader.h"

#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/platform.h"

namespace brimvale {

namespace {

// CR counts as a blank, so a CR left at the end of a line by a CR LF ending falls away with the
// trimming.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

size_t LeadingBlanks(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return first;
}

std::string_view Trim(std::string_view text) {
  const size_t first = LeadingBlanks(text);
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string_view(text.data() + first, last - first);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only ASCII a to z; every other byte must match exactly.
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string IniValue(std::string_view text, std::string_view section, std::string_view key) {
  std::string_view wanted_section = Trim(section);
  std::string_view wanted_key = Trim(key);
  bool in_section = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // After the last line, start passes the end of text and the loop stops, even when that line
    // has no LF.
    start = end + 1;
    // Trailing blanks need no trimming here: the section name, key and value are trimmed alone.
    line.remove_prefix(LeadingBlanks(line));
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      // A header without ']' leaves in_section false, so its keys are skipped until a later header
      // matches. A second matching header turns it on again, so "[A]\nx=1\n[A]\nx=2" still returns
      // 1 because the first match returns at once.
      in_section = close != std::string_view::npos &&
                   SameName(Trim(line.substr(1, close - 1)), wanted_section);
      continue;
    }
    if (!in_section) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (!SameName(Trim(line.substr(0, equals)), wanted_key)) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // A value of "a b" in quotes gives a b; a lone quote, or quotes around only part of the value,
    // stay as they are.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // Without a NUL, find gives npos and substr keeps the whole value.
    value = value.substr(0, value.find('\0'));
    // A 150-byte value returns its first 99 bytes.
    return std::string(value.substr(0, kIniValueLimit));
  }
  return std::string();
}

std::string ReadIniValue(Platform& platform, const std::string& file, std::string_view section,
                         std::string_view key) {
  auto reader = platform.OpenText(file);
  // A file that cannot be opened reads like a missing key.
  if (!reader) return std::string();
  std::string text;
  try {
    reader->ReadRest(text);
  } catch (const BBError& error) {
    // A text past the reader's limits is refused, not read in part.
    RaiseNamedIfTextLimit(error, file);
    // The text ends at the last whole line before the error, as a line-by-line reading ends.
    const size_t last_end = text.rfind('\n');
    // "[s]\nk=v\nx=pa" read when the error struck becomes "[s]\nk=v\n", so a half-read line is
    // never matched.
    text.resize(last_end == std::string::npos ? 0 : last_end + 1);
  }
  return IniValue(text, section, key);
}

}  // namespace brimvale
