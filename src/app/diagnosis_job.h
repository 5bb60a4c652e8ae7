#ifndef BRIMVALE_APP_DIAGNOSIS_JOB_H_
#define BRIMVALE_APP_DIAGNOSIS_JOB_H_

// The diagnosis as a window runs it: on a worker thread of its own, so that the window stays
// responsive, reporting each step as soon as it is done. Free of any toolkit: the window passes a
// notification that wakes its own thread (a queued call, a posted message), and there collects
// the steps done so far with Poll(). Both windows use it.
//
// While a job runs it has the process's state to itself: the window must not start a run
// meanwhile (it disables Start). The data layer's critical messages, which the window would show
// in a message box from the worker thread, are kept instead (critical_messages()).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/diagnosis.h"

namespace brimvale {

class Platform;

class DiagnosisJob {
 public:
  // Called on the worker thread after each step and once more when the diagnosis is over. Must be
  // cheap, must not raise, and may be called while the window's thread is busy.
  using Notify = std::function<void()>;

  explicit DiagnosisJob(Notify notify);
  // Stops a diagnosis in progress after its current step and waits for the worker to end.
  ~DiagnosisJob();

  DiagnosisJob(const DiagnosisJob&) = delete;
  DiagnosisJob& operator=(const DiagnosisJob&) = delete;

  // Starts a new diagnosis on a worker thread; false (and nothing done) while one is running.
  bool Start();
  // From Start until Poll has reported the end.
  bool running() const { return running_; }
  // Asks the diagnosis to end after its current step; the steps not run are skipped.
  void RequestStop();

  struct Progress {
    std::vector<DiagnosisStep> steps;  // the steps done since the last Poll, in order
    bool finished = false;             // the diagnosis is over: report() holds it whole
  };
  // On the thread that started the job: what happened since the last call. Once it reports the
  // end, the worker has ended and running() is false.
  Progress Poll();

  // The steps reported so far by Poll (of the job in progress or the last one).
  size_t steps_done() const { return steps_done_; }
  // The whole last diagnosis, once Poll has reported its end (empty before).
  const Diagnosis& report() const { return report_; }
  // Whether the last diagnosis was stopped before its end.
  bool stopped() const { return stopped_; }
  // The data layer's critical messages during the last diagnosis (text, title).
  const std::vector<std::pair<std::string, std::string>>& critical_messages() const {
    return critical_messages_;
  }
  // Waits until the worker has ended, then Polls; for tests and for a window that closes.
  Progress Wait();

 private:
  class QuietPlatform;

  void Run();
  void Finish();

  Notify notify_;
  std::thread worker_;
  std::atomic<bool> stop_requested_{false};

  std::mutex mutex_;  // guards the three below, shared with the worker
  std::vector<DiagnosisStep> pending_;
  bool done_ = false;
  Diagnosis result_;

  // The starting thread's own.
  bool running_ = false;
  bool stopped_ = false;
  size_t steps_done_ = 0;
  Diagnosis report_;
  std::unique_ptr<QuietPlatform> quiet_;
  Platform* previous_platform_ = nullptr;
  std::vector<std::pair<std::string, std::string>> critical_messages_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_JOB_H_
