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

void LinePropertyValues(const clsLines& lines, std::vector<Variant>& values) {
  values.clear();
  values.reserve(std::size(kPropertyNames));
#define BRIMVALE_LINE_VALUE(type, name, ...) values.emplace_back(lines.name);
  BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_VALUE)
#undef BRIMVALE_LINE_VALUE
}

std::vector<std::pair<std::string, Variant>> LineProperties(const clsLines& lines) {
  std::vector<Variant> values;
  LinePropertyValues(lines, values);
  std::vector<std::pair<std::string, Variant>> properties;
  properties.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    properties.emplace_back(kPropertyNames[i], std::move(values[i]));
  }
  return properties;
}

}  // namespace brimvale
