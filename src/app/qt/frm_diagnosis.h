#ifndef BRIMVALE_APP_QT_FRM_DIAGNOSIS_H_
#define BRIMVALE_APP_QT_FRM_DIAGNOSIS_H_

// The diagnosis window, opened from the test window after a run that did not pass: a status line
// and a progress bar while the diagnosis runs, one row per step as each step ends (its mark, what
// was found, the cause and the remedy: DiagnosisRowText), and Copy, which puts the report on the
// clipboard as "brimvale --diagnose" prints it. The diagnosis runs on a worker thread
// (DiagnosisJob), so the windows stay responsive.
//
// Controls carry their names as object names: lblDiagnosis, prgDiagnosis, lstDiagnosis, cmdCopy,
// cmdClose.

#include <QDialog>

#include "app/diagnosis_job.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace brimvale {

class frmDiagnosis : public QDialog {
  Q_OBJECT

 public:
  explicit frmDiagnosis(QWidget* parent = nullptr);
  // Stops a diagnosis in progress after its current step and waits for it.
  ~frmDiagnosis() override;

  // Clears the rows, starts a new diagnosis and shows the window; false while one runs.
  bool Run();
  bool running() const { return job_.running(); }
  // Asks a diagnosis in progress to end after its current step.
  void RequestStop() { job_.RequestStop(); }
  // The last whole diagnosis (empty until one ended).
  const Diagnosis& report() const { return job_.report(); }
  // What Copy puts on the clipboard: the report as "brimvale --diagnose" prints it.
  QString ReportText() const;

 signals:
  // A diagnosis ended (also when stopped); the window may start a run again.
  void diagnosisEnded();

 public slots:
  // Closing the window stops a diagnosis in progress after its current step.
  void reject() override;

 private:
  // On the window's thread, woken by the worker: adds the rows of the steps done.
  void Collect();
  void ShowStatus();
  void cmdCopy_Click();

  QLabel* lblDiagnosis_;
  QProgressBar* prgDiagnosis_;
  QListWidget* lstDiagnosis_;
  QPushButton* cmdCopy_;
  QPushButton* cmdClose_;
  DiagnosisJob job_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_FRM_DIAGNOSIS_H_
