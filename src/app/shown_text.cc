#include "app/shown_text.h"

#include "app/line_test.h"
#include "codec/text_helpers.h"

namespace brimvale {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// One line escaped, and cut when cut is set and it would show more than kShownLineLimit
// characters; the cut falls between bytes, never inside an escape.
std::string ShownPart(std::string_view line, bool cut) {
  size_t kept = line.size();
  if (cut) {
    size_t width = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      width += IsControlByte(b) && b != '\t' ? 4 : 1;
      if (width > kShownLineLimit) {
        kept = i;
        break;
      }
    }
  }
  std::string shown = EscapeControlBytes(line.substr(0, kept), {.keep_tab = true});
  if (kept < line.size()) {
    shown.append(kCutMarkerBegin).append(std::to_string(line.size() - kept)).append(kCutMarkerEnd);
  }
  return shown;
}

// The CR LF pairs that belong to the entry's layout.
int LayoutBreaks(ListId list, std::string_view entry) {
  constexpr std::string_view kIndent = "     ";
  if (list == ListId::kList1 && entry.starts_with(kIndent) &&
      entry.substr(kIndent.size()).starts_with(kLineTestErrorText)) {
    return kLineTestErrorBreaks;
  }
  return 0;
}

}  // namespace

std::string ShownEntry(ListId list, std::string_view entry) {
  const bool cut = list != ListId::kList4;
  std::string shown;
  size_t start = 0;
  for (int breaks = LayoutBreaks(list, entry); breaks > 0; --breaks) {
    const size_t line_break = entry.find(kLineBreak, start);
    if (line_break == std::string_view::npos) break;
    shown += ShownPart(entry.substr(start, line_break - start), cut);
    shown += kLineBreak;
    start = line_break + kLineBreak.size();
  }
  shown += ShownPart(entry.substr(start), cut);
  return shown;
}

std::string ShownLine(std::string_view text) { return ShownPart(text, true); }

RunError ShownError(const RunError& error) {
  return RunError{error.number, ShownLine(error.source), ShownLine(error.description),
                  ShownLine(error.detail)};
}

}  // namespace brimvale
