#ifndef BRIMVALE_PLATFORM_PROGRESS_SINK_H_
#define BRIMVALE_PLATFORM_PROGRESS_SINK_H_

// The window's four lists, the only progress display of the system. Every layer that reports
// progress appends lines here; lines are stored exactly as given. The Qt window, the headless
// runner and the tests each provide one.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brimvale {

enum class ListId { kList1 = 1, kList2 = 2, kList3 = 3, kList4 = 4 };

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Append(ListId list, const std::string& line) = 0;
  virtual int32_t Count(ListId list) const = 0;
  // 0-based, as a list box numbers its entries.
  virtual std::string Item(ListId list, int32_t index) const = 0;
};

// Keeps the lists in memory; optionally tells an observer of each appended line (the headless
// mode prints them as they come, the window repaints).
class MemorySink : public ProgressSink {
 public:
  using Observer = std::function<void(ListId, const std::string&)>;

  void Append(ListId list, const std::string& line) override;
  int32_t Count(ListId list) const override;
  std::string Item(ListId list, int32_t index) const override;

  const std::vector<std::string>& Lines(ListId list) const;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  std::array<std::vector<std::string>, 4> lists_;
  Observer observer_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_PROGRESS_SINK_H_
