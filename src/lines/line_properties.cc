#include "lines/line_properties.h"

#include <iterator>

namespace brimvale {

namespace {

#define BRIMVALE_LINE_NAME(type, name, ...) #name,
constexpr const char* kPropertyNames[] = {BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_NAME)};
#undef BRIMVALE_LINE_NAME

}  // namespace

std::vector<std::string> LinePropertyNames() {
  return std::vector<std::string>(std::begin(kPropertyNames), std::end(kPropertyNames));
}

std::vector<std::pair<std::string, Variant>> LineProperties(const clsLines& lines) {
#define BRIMVALE_LINE_VALUE(type, name, ...) Variant(lines.name),
  const Variant values[] = {BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_VALUE)};
#undef BRIMVALE_LINE_VALUE
  static_assert(std::size(values) == std::size(kPropertyNames));
  std::vector<std::pair<std::string, Variant>> properties;
  properties.reserve(std::size(values));
  for (size_t i = 0; i < std::size(values); ++i)
    properties.emplace_back(kPropertyNames[i], values[i]);
  return properties;
}

}  // namespace brimvale
