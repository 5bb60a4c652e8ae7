#ifndef BRIMVALE_TESTS_SUPPORT_GATED_PLATFORM_H_
#define BRIMVALE_TESTS_SUPPORT_GATED_PLATFORM_H_

// The default platform, but a thread other than the one that made it waits in OpenText (the
// diagnosis's terminal_map step reads ttymap) until the test lets it go: a step in progress, held.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform_wrapper.h"
#include "state/default_platform.h"

namespace brimvale::testing {

class GatedPlatform : public PlatformWrapper {
 public:
  GatedPlatform() : PlatformWrapper(DefaultPlatform()), owner_(std::this_thread::get_id()) {}
  ~GatedPlatform() override { Open(); }

  std::unique_ptr<TextReader> OpenText(const std::string& path) override {
    if (std::this_thread::get_id() != owner_) {
      std::unique_lock<std::mutex> lock(mutex_);
      waiting_ = true;
      signal_.notify_all();
      signal_.wait(lock, [&] { return open_; });
    }
    return PlatformWrapper::OpenText(path);
  }

  // Returns once another thread waits in OpenText.
  void WaitUntilAStepWaits() {
    std::unique_lock<std::mutex> lock(mutex_);
    signal_.wait(lock, [&] { return waiting_; });
  }

  // Lets every OpenText through, now and from now on.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    signal_.notify_all();
  }

 private:
  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable signal_;
  bool waiting_ = false;
  bool open_ = false;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_GATED_PLATFORM_H_
