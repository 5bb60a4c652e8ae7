#include "app/tab_columns.h"

#include <cstddef>

namespace brimvale {

bool TabColumns::Widen(const std::vector<int>& field_widths) {
  bool moved = false;
  if (widths_.size() < field_widths.size()) {
    widths_.resize(field_widths.size(), 0);
    moved = true;
  }
  for (std::size_t i = 0; i < field_widths.size(); ++i) {
    if (field_widths[i] > widths_[i]) {
      widths_[i] = field_widths[i];
      moved = true;
    }
  }
  return moved;
}

std::vector<int> TabColumns::Stops(int average_char_width) const {
  const int gap = average_char_width * kGapCharacters;
  std::vector<int> stops;
  int x = 0;
  for (int width : widths_) {
    stops.push_back(x);
    x += width + gap;
  }
  return stops;
}

}  // namespace brimvale
