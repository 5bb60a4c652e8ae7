#include "app/activity_log.h"

#include <ctime>
#include <exception>

#include "app/shown_text.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

constexpr int32_t kLogFileNumber = 1;
constexpr const char* kLineEnd = "\r\n";

void AppendList(std::string& text, ListId list) {
  const ProgressSink& sink = *Process().sink;
  const int32_t count = sink.Count(list);
  for (int32_t index = 0; index < count; ++index) {
    text += ShownEntry(list, sink.Item(list, index));
    text += kLineEnd;
  }
}

}  // namespace

std::string ActivityLogPath(const std::string& temporary_directory) {
  if (!temporary_directory.empty() &&
      (temporary_directory.back() == kLogPathSeparator || temporary_directory.back() == '/')) {
    return temporary_directory + kLogFileName;
  }
  return temporary_directory + kLogPathSeparator + kLogFileName;
}

std::string LogTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[64] = {};
  char time[64] = {};
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return std::string(date) + "   " + time;
}

void WriteActivityLog(const std::string& log_path) {
  const std::string copy_target = CurrentSystem().CATCON() + kLogFileName;

  std::string text = std::string(kLogHeader) + LogTimestamp() + kLineEnd;
  text += kLineEnd;
  AppendList(text, ListId::kList1);
  text += kLogSeparator;
  text += kLineEnd;
  AppendList(text, ListId::kList4);

  FileNumberTable& files = Process().files;
  files.Close(kLogFileNumber);
  {
    // Number 1 is closed on every way out, also when the write fails.
    ScopedFileNumber log(files, kLogFileNumber);
    files.Open(CurrentPlatform(), kLogFileNumber, log_path, OpenMode::kOutput);
    files.File(kLogFileNumber).WriteAt(0, text.data(), text.size());
  }

  try {
    CurrentPlatform().CopyFile(log_path, copy_target);
  } catch (const std::exception&) {
    // No server, no catalog directory, no rights: the local log is what counts.
  }
}

}  // namespace brimvale
