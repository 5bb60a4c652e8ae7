#ifndef BRIMVALE_APP_QT_FRM_BRIMVALE_H_
#define BRIMVALE_APP_QT_FRM_BRIMVALE_H_

// The test window: three buttons, four lists, their headings, the log location, the OS label and
// a status line with the last run's verdict, beside it "Diagnose...", which after a run that did
// not pass opens the diagnosis (frmDiagnosis). A thin shell over RunSequence, which makes every
// text the window shows; while it lives it is the process's progress sink and shows the data
// layer's critical messages.
//
// Controls carry their names as object names (cmdStart, List1, Label1_0, lblVerdict,
// cmdDiagnose ...). The
// layout keeps the original arrangement and grows the lists with the window.

#include <QSize>
#include <QWidget>
#include <array>
#include <memory>

#include "platform/progress_sink.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace brimvale {

class RunSequence;
class frmDiagnosis;

class frmBrimvale : public QWidget {
  Q_OBJECT

 public:
  // The window's size as it was laid out (15300 x 9915 twips), before fitting it to the screen.
  static QSize DesignSize();
  // The first size of the window: the design size, made smaller where the screen's available
  // area (with room for the window frame) is smaller, as at a high screen scale.
  static QSize InitialSize(const QSize& available);

  // Load: builds the controls, takes the temporary directory and shows the log location in
  // Label2.
  explicit frmBrimvale(QWidget* parent = nullptr);
  ~frmBrimvale() override;

  // Whether a run is in progress (Start is disabled meanwhile).
  bool running() const { return running_; }
  // Whether a diagnosis is in progress (Start is disabled meanwhile too).
  bool diagnosing() const;
  // The diagnosis window, once Diagnose opened it (nullptr before).
  frmDiagnosis* diagnosis() const { return diagnosis_; }

 protected:
  // Unload: releases the own data layer instance. During a run (or a diagnosis) the window stays
  // until the current step returns; the run then ends and the window closes.
  void closeEvent(QCloseEvent* event) override;
  // Enter presses Start, the default button, unless another button has the focus.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Runs one Start: synchronous, with a wait cursor and Start disabled; each appended line is
  // painted at once and input is handled between lines, so that presses of Start are dropped and
  // a close ends the run after its current step. Afterwards the verdict goes to the status line;
  // an error that ended the run is shown in a critical message box with what the user needs to
  // act on it.
  void cmdStart_Click();
  void cmdExit_Click();
  // Opens the diagnosis window and runs the diagnosis there, off the window's thread; Start and
  // Diagnose are disabled until it ends.
  void cmdDiagnose_Click();
  void DiagnosisEnded();

  void ShowLine(ListId list, const std::string& line);

  QPushButton* cmdExit_;
  QPushButton* cmdStart_;
  QPushButton* cmdPrint_;
  std::array<QListWidget*, 4> lists_;
  std::array<QLabel*, 4> Label1_;
  QLabel* Label2_;
  QLabel* lblOS_;
  QLabel* lblVerdict_;
  QPushButton* cmdDiagnose_;
  frmDiagnosis* diagnosis_ = nullptr;

  MemorySink sink_;
  ProgressSink* previous_sink_;
  std::unique_ptr<RunSequence> run_;
  bool running_ = false;
  bool close_requested_ = false;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_FRM_BRIMVALE_H_
