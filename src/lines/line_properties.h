#ifndef BRIMVALE_LINES_LINE_PROPERTIES_H_
#define BRIMVALE_LINES_LINE_PROPERTIES_H_

// The properties of a clsLines by name, in property order, for programs that list or export
// LINE records.

#include <string>
#include <utility>
#include <vector>

#include "codec/variant.h"
#include "lines/cls_lines.h"

namespace brimvale {

// (name, value) of every property: integers as Long, texts as text, money as Money, the flag as
// Boolean, the date as a date, AlternateAlpha and Comodities as they are held.
std::vector<std::pair<std::string, Variant>> LineProperties(const clsLines& lines);

// The values alone, in the same order, into values (its storage reused): for readers of many
// records, which need the names once.
void LinePropertyValues(const clsLines& lines, std::vector<Variant>& values);

// The property names alone, in the same order.
std::vector<std::string> LinePropertyNames();

}  // namespace brimvale

#endif  // BRIMVALE_LINES_LINE_PROPERTIES_H_
