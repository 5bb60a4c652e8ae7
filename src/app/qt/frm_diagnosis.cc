#include "app/qt/frm_diagnosis.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/diagnosis_report.h"
#include "app/qt/list_clipboard.h"
#include "app/run_sequence.h"

namespace brimvale {

namespace {

// The rows' colours: a failure in the verdict's red, a warning in amber, a step that did not run in
// grey; a step that is ok in the list's own colour, its mark shown by its icon.
QColor MarkColour(StepStatus status) {
  switch (status) {
    case StepStatus::kOk:
      return QColor(0, 100, 0);
    case StepStatus::kWarning:
      return QColor(150, 80, 0);
    case StepStatus::kFailed:
      return QColor(128, 0, 0);
    case StepStatus::kSkipped:
      return QColor(96, 96, 96);
  }
  return QColor(128, 0, 0);
}

QIcon MarkIcon(const QStyle* style, StepStatus status) {
  switch (status) {
    case StepStatus::kOk:
      return style->standardIcon(QStyle::SP_DialogApplyButton);
    case StepStatus::kWarning:
      return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case StepStatus::kFailed:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case StepStatus::kSkipped:
      return style->standardIcon(QStyle::SP_MediaSkipForward);
  }
  return QIcon();
}

}  // namespace

frmDiagnosis::frmDiagnosis(QWidget* parent)
    : QDialog(parent), job_([this] {
        // On the worker thread: the rows are added on the window's own thread.
        QMetaObject::invokeMethod(
            this, [this] { Collect(); }, Qt::QueuedConnection);
      }) {
  setObjectName(QStringLiteral("frmDiagnosis"));
  setWindowTitle(tr("Diagnosis - %1").arg(QString::fromLatin1(kWindowTitle)));
  setModal(false);

  lblDiagnosis_ = new QLabel(this);
  lblDiagnosis_->setObjectName(QStringLiteral("lblDiagnosis"));
  lblDiagnosis_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = lblDiagnosis_->font();
  bold.setBold(true);
  lblDiagnosis_->setFont(bold);

  prgDiagnosis_ = new QProgressBar(this);
  prgDiagnosis_->setObjectName(QStringLiteral("prgDiagnosis"));
  prgDiagnosis_->setRange(0, static_cast<int>(kDiagnosisStepIds.size()));
  prgDiagnosis_->setFormat(tr("%v of %m steps"));

  lstDiagnosis_ = new QListWidget(this);
  lstDiagnosis_->setObjectName(QStringLiteral("lstDiagnosis"));
  lstDiagnosis_->setWordWrap(true);
  lstDiagnosis_->setUniformItemSizes(false);
  lstDiagnosis_->setTextElideMode(Qt::ElideNone);
  lstDiagnosis_->setResizeMode(QListView::Adjust);
  lstDiagnosis_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstDiagnosis_->setSpacing(3);
  lstDiagnosis_->setIconSize(QSize(24, 24));
  EnableListCopy(lstDiagnosis_);

  cmdCopy_ = new QPushButton(tr("&Copy"), this);
  cmdCopy_->setObjectName(QStringLiteral("cmdCopy"));
  cmdCopy_->setToolTip(tr("Copy the report as text, as \"brimvale --diagnose\" prints it"));
  cmdCopy_->setEnabled(false);
  cmdClose_ = new QPushButton(tr("C&lose"), this);
  cmdClose_->setObjectName(QStringLiteral("cmdClose"));
  cmdClose_->setAutoDefault(false);
  cmdCopy_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(prgDiagnosis_, 1);
  buttons->addWidget(cmdCopy_);
  buttons->addWidget(cmdClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblDiagnosis_);
  layout->addWidget(lstDiagnosis_, 1);
  layout->addLayout(buttons);

  connect(cmdCopy_, &QPushButton::clicked, this, &frmDiagnosis::cmdCopy_Click);
  connect(cmdClose_, &QPushButton::clicked, this, &frmDiagnosis::reject);
  resize(800, 660);
}

frmDiagnosis::~frmDiagnosis() = default;

bool frmDiagnosis::Run() {
  if (!job_.Start()) return false;
  lstDiagnosis_->clear();
  cmdCopy_->setEnabled(false);
  ShowStatus();
  show();
  raise();
  activateWindow();
  return true;
}

void frmDiagnosis::Collect() {
  if (!job_.running()) return;  // a wake-up after the end was collected
  const DiagnosisJob::Progress progress = job_.Poll();
  for (const DiagnosisStep& step : progress.steps) {
    auto* item = new QListWidgetItem(MarkIcon(style(), step.status),
                                     QString::fromStdString(DiagnosisRowText(step)));
    if (step.status != StepStatus::kOk) item->setForeground(MarkColour(step.status));
    item->setData(Qt::UserRole, QString::fromLatin1(StatusName(step.status)));
    lstDiagnosis_->addItem(item);
  }
  if (!progress.steps.empty()) lstDiagnosis_->scrollToBottom();
  ShowStatus();
  if (progress.finished) {
    cmdCopy_->setEnabled(true);
    if (const DiagnosisStep* failure = job_.report().FirstFailure()) {
      // The first failure is what to act on: show it.
      for (int row = 0; row < lstDiagnosis_->count(); ++row) {
        if (lstDiagnosis_->item(row)->text().contains(
                QString::fromStdString("]  " + failure->id + "\n"))) {
          lstDiagnosis_->scrollToTop();
          lstDiagnosis_->scrollToItem(lstDiagnosis_->item(row), QAbstractItemView::EnsureVisible);
          break;
        }
      }
    }
    emit diagnosisEnded();
  }
}

void frmDiagnosis::ShowStatus() {
  const bool running = job_.running();
  lblDiagnosis_->setText(
      QString::fromStdString(DiagnosisStatusLine(job_.steps_done(), running, job_.report())));
  prgDiagnosis_->setValue(static_cast<int>(job_.steps_done()));
  QPalette palette = lblDiagnosis_->palette();
  palette.setColor(
      QPalette::WindowText,
      running ? palette.color(QPalette::Text)
              : MarkColour(job_.report().Passed() ? StepStatus::kOk : StepStatus::kFailed));
  lblDiagnosis_->setPalette(palette);
}

QString frmDiagnosis::ReportText() const {
  if (job_.report().steps.empty()) return QString();
  return QString::fromStdString(DiagnosisText(job_.report(), false));
}

void frmDiagnosis::cmdCopy_Click() { QApplication::clipboard()->setText(ReportText()); }

void frmDiagnosis::reject() {
  job_.RequestStop();
  QDialog::reject();
}

}  // namespace brimvale
