#include "tables/layout_choice.h"

#include "state/process_state.h"
#include "tables/layout_file.h"
#include "tables/line_layout.h"

namespace brimvale {

std::optional<Layout> ChooseLayout(const std::string& name,
                                   const std::optional<std::filesystem::path>& layout_file,
                                   const std::optional<std::filesystem::path>& folder) {
  if (layout_file) {
    Layout layout = LoadLayoutFile(*layout_file);
    CheckLayoutDescribes(layout, name);
    return layout;
  }
  if (folder) {
    if (std::optional<Layout> layout = FindLayout(*folder, name)) return layout;
  }
  if (SameLogicalName(name, "LINEL")) return LineLayout();
  return std::nullopt;
}

std::optional<std::filesystem::path> LayoutsFolderFromEnvironment() {
  const std::string folder = CurrentPlatform().Environment(kLayoutsVariable);
  if (folder.empty()) return std::nullopt;
  return std::filesystem::path(folder);
}

}  // namespace brimvale
