#include "app/diagnosis_job.h"

#include <utility>

#include "platform/platform_wrapper.h"
#include "state/process_state.h"

namespace brimvale {

// The process's platform, but critical messages are kept rather than shown: the worker thread
// must not open a window's message box.
class DiagnosisJob::QuietPlatform : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  void CriticalMessage(const std::string& text, const std::string& title) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.emplace_back(text, title);
  }
  std::vector<std::pair<std::string, std::string>> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(messages_);
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> messages_;
};

DiagnosisJob::DiagnosisJob(Notify notify) : notify_(std::move(notify)) {}

DiagnosisJob::~DiagnosisJob() {
  if (!running_) return;
  RequestStop();
  Wait();
}

bool DiagnosisJob::Start() {
  if (running_) return false;
  running_ = true;
  stopped_ = false;
  steps_done_ = 0;
  report_ = Diagnosis();
  critical_messages_.clear();
  stop_requested_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    done_ = false;
    result_ = Diagnosis();
  }
  // Set here and put back in Finish, both on this thread: the worker's start and end order them.
  previous_platform_ = Process().platform;
  quiet_ = std::make_unique<QuietPlatform>(*previous_platform_);
  Process().platform = quiet_.get();
  worker_ = std::thread([this] { Run(); });
  return true;
}

void DiagnosisJob::RequestStop() { stop_requested_ = true; }

void DiagnosisJob::Run() {
  Diagnosis result = RunDiagnosis([this](size_t, const DiagnosisStep& step) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(step);
    }
    if (notify_) notify_();
    return !stop_requested_;
  });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    done_ = true;
  }
  if (notify_) notify_();
}

void DiagnosisJob::Finish() {
  if (worker_.joinable()) worker_.join();
  critical_messages_ = quiet_->Take();
  Process().platform = previous_platform_;
  quiet_.reset();
  running_ = false;
}

DiagnosisJob::Progress DiagnosisJob::Poll() {
  Progress progress;
  if (!running_) return progress;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress.steps = std::move(pending_);
    pending_.clear();
    if (done_) {
      progress.finished = true;
      report_ = std::move(result_);
    }
  }
  steps_done_ += progress.steps.size();
  if (progress.finished) {
    stopped_ = steps_done_ < report_.steps.size();
    Finish();
  }
  return progress;
}

DiagnosisJob::Progress DiagnosisJob::Wait() {
  if (worker_.joinable()) worker_.join();
  return Poll();
}

}  // namespace brimvale
