/*
 * Keeps each list's lines in an array indexed by list number less one, and tells the observer
 * after each line is stored.
 */
#include "platform/progress_sink.h"

namespace brimvale {

namespace {
// Precondition: list is kList1 to kList4, which map to slots 0 to 3.
size_t Slot(ListId list) { return static_cast<size_t>(list) - 1; }
}  // namespace

void MemorySink::Append(ListId list, const std::string& line) {
  lists_[Slot(list)].push_back(line);
  // The line is stored first, so an observer calling Count already sees it.
  if (observer_) observer_(list, line);
}

int32_t MemorySink::Count(ListId list) const {
  return static_cast<int32_t>(lists_[Slot(list)].size());
}

std::string MemorySink::Item(ListId list, int32_t index) const {
  const auto& lines = lists_[Slot(list)];
  // An index below zero or past the end gives an empty string.
  if (index < 0 || static_cast<size_t>(index) >= lines.size()) return std::string();
  return lines[static_cast<size_t>(index)];
}

const std::vector<std::string>& MemorySink::Lines(ListId list) const { return lists_[Slot(list)]; }

}  // namespace brimvale
