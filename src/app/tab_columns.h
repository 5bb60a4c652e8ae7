#ifndef BRIMVALE_APP_TAB_COLUMNS_H_
#define BRIMVALE_APP_TAB_COLUMNS_H_

// The columns in which both windows draw list entries whose fields are separated by tabs, as list
// boxes with tab stops do: each field starts at its column's stop, and a column is as wide as its
// widest field so far plus a gap, so that no field runs into the next one. The windows measure
// the fields in their own fonts; the columns are kept here.

#include <vector>

namespace brimvale {

class TabColumns {
 public:
  // Room between a column's widest field and the next column, in average characters.
  static constexpr int kGapCharacters = 2;

  // Widens the columns for one entry, given the width of each of its fields; true when a stop
  // moved (a column widened, or a column was added).
  bool Widen(const std::vector<int>& field_widths);

  // The x offset of each column from the start of the text, the first at 0, for a font whose
  // average character is average_char_width wide.
  std::vector<int> Stops(int average_char_width) const;

  // The widest field of each column.
  const std::vector<int>& widths() const { return widths_; }

  void Clear() { widths_.clear(); }

 private:
  std::vector<int> widths_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_TAB_COLUMNS_H_
