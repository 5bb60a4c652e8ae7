#ifndef BRIMVALE_TABLES_LAYOUT_CHOICE_H_
#define BRIMVALE_TABLES_LAYOUT_CHOICE_H_

// Which layout a logical file is read with.

#include <filesystem>
#include <optional>
#include <string>

#include "tables/field_layout.h"

namespace brimvale {

// The environment variable naming the folder of layout files.
inline constexpr const char* kLayoutsVariable = "BRIMVALE_LAYOUTS";

// The layout of the logical file name: the layout file given (which must describe name), else
// NAME.layout in the folder, else the built-in layout for LINEL, else none (the raw table).
// Raises the layout files' errors.
std::optional<Layout> ChooseLayout(const std::string& name,
                                   const std::optional<std::filesystem::path>& layout_file,
                                   const std::optional<std::filesystem::path>& folder);

// The folder BRIMVALE_LAYOUTS names, when it names one.
std::optional<std::filesystem::path> LayoutsFolderFromEnvironment();

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_LAYOUT_CHOICE_H_
