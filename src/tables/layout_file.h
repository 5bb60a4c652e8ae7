#ifndef BRIMVALE_TABLES_LAYOUT_FILE_H_
#define BRIMVALE_TABLES_LAYOUT_FILE_H_

// Layout files: a small text format that describes one logical file's records (docs/layouts.md).
//
//   # customers
//   file CUSTL
//   field NUMBER   1  integer L  key
//   field NAME     5  text 30 trim
//   field BALANCE 35  money L 2
//
// A layout that cannot be used is refused whole, with the file, the line and the reason: error 5,
// source "Layout", description "<file>:<line>: <reason>".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tables/field_layout.h"

namespace brimvale {

// The largest layout file read, and the most fields it may declare.
inline constexpr uintmax_t kMaxLayoutFileBytes = uintmax_t{1} << 20;
inline constexpr size_t kMaxLayoutFields = 4096;

// The layout in text; source names it in messages.
Layout ParseLayout(std::string_view text, const std::string& source);

// The layout in a file.
Layout LoadLayoutFile(const std::filesystem::path& path);

// The layout of the logical file name in folder: the file NAME.layout there (the name as the
// links file spells it), or nothing when there is none.
std::optional<Layout> FindLayout(const std::filesystem::path& folder, const std::string& name);

// Logical file names compare without regard to the case of ASCII letters.
bool SameLogicalName(const std::string& a, const std::string& b);

// Refuses a layout that describes another file than name.
void CheckLayoutDescribes(const Layout& layout, const std::string& name);

// Refuses a layout whose fields do not lie inside a record of record_length bytes, naming the
// field and its line.
void CheckLayoutFits(const Layout& layout, int32_t record_length);

// Raises the layout error: source's line and the reason.
[[noreturn]] void RaiseLayoutError(const std::string& source, int32_t line,
                                   const std::string& reason);

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_LAYOUT_FILE_H_
