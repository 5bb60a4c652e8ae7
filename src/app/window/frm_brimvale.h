#ifndef BRIMVALE_APP_WINDOW_FRM_BRIMVALE_H_
#define BRIMVALE_APP_WINDOW_FRM_BRIMVALE_H_

// The test window: three buttons, four lists, their headings, the log location and the OS label.
// A thin shell over RunSequence; while it lives it is the process's progress sink and shows the
// data layer's critical messages.
//
// Controls carry their names as object names (cmdStart, List1, Label1_0 ...).

#include <QWidget>
#include <array>
#include <memory>

#include "platform/progress_sink.h"

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace brimvale {

class RunSequence;

class frmBrimvale : public QWidget {
  Q_OBJECT

 public:
  // Load: builds the controls, reads TEMP and shows the log location in Label2.
  explicit frmBrimvale(QWidget* parent = nullptr);
  ~frmBrimvale() override;

 protected:
  // Unload: releases the own data layer instance. Refused while a run is in progress.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs one Start: synchronous, with a wait cursor; each appended line is painted at once, while
  // user input waits. An error that ends the run is shown in a critical message box.
  void cmdStart_Click();
  void cmdExit_Click();

  void ShowLine(ListId list, const std::string& line);

  QPushButton* cmdExit_;
  QPushButton* cmdStart_;
  QPushButton* cmdPrint_;
  std::array<QListWidget*, 4> lists_;
  std::array<QLabel*, 4> Label1_;
  QLabel* Label2_;
  QLabel* lblOS_;

  MemorySink sink_;
  ProgressSink* previous_sink_;
  std::unique_ptr<RunSequence> run_;
  bool running_ = false;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_WINDOW_FRM_BRIMVALE_H_
