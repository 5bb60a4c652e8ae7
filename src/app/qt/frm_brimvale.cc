#include "app/qt/frm_brimvale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <string>
#include <vector>

#include "app/qt/frm_diagnosis.h"
#include "app/qt/list_clipboard.h"
#include "app/qt/tab_columns_delegate.h"
#include "app/run_sequence.h"
#include "app/run_verdict.h"
#include "app/shown_text.h"
#include "app/window_layout.h"
#include "platform/cp1252.h"
#include "platform/error.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// The layout table is in twips; at 96 dots per inch, 15 twips make one pixel.
constexpr int kTwipsPerPixel = kTwipsPerInch / 96;
// Room for the window frame and title bar when the window is fitted to the screen.
constexpr QSize kFrameAllowance(16, 48);

constexpr int Pixels(int32_t twips) { return twips / kTwipsPerPixel; }

const QColor kLabelColour(kLabelRed, kLabelGreen, kLabelBlue);
const QColor kPassed(0, 100, 0);
const QColor kNotPassed(128, 0, 0);

QString HostText(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Host text on one line of a label or a message box, control bytes escaped (shown_text.h).
QString ShownText(const std::string& text) { return HostText(ShownLine(text)); }

// Bold "MS Sans Serif", or the system's sans font where that face is not installed.
QFont LabelFont(double points) {
  QFont font;
  font.setFamilies({QString::fromLatin1(kLabelFace),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

void SetTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, double points) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(LabelFont(points));
  SetTextColor(label, kLabelColour);
  return label;
}

// A label whose text may be long (a path, a verdict): it wraps instead of running under its
// neighbours, and it can be selected and copied.
QLabel* MakeTextLine(QWidget* parent, const char* name, double points) {
  QLabel* label = MakeLabel(parent, name, QString(), points);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

QListWidget* MakeList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, Qt::white);
  list->setPalette(palette);
  list->setMinimumSize(60, 40);
  EnableListCopy(list);
  return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Enter on a focused button presses that button.
  button->setAutoDefault(true);
  return button;
}

// One control of the layout table. A label without a caption is one the run fills.
QWidget* MakeControl(QWidget* parent, const ControlSpec& spec) {
  if (spec.kind == ControlKind::kButton) {
    return MakeButton(parent, spec.name, HostText(spec.caption));
  }
  if (spec.kind == ControlKind::kList) return MakeList(parent, spec.name);
  if (*spec.caption == '\0') return MakeTextLine(parent, spec.name, spec.points);
  return MakeLabel(parent, spec.name, HostText(spec.caption), spec.points);
}

// A control made from the layout table, by its name there.
template <typename T>
T* Control(const QWidget* window, const std::string& name) {
  return window->findChild<T*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
}

// Restores the cursor on every way out of a run.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

QSize frmBrimvale::DesignSize() {
  return QSize(Pixels(kClientWidthTwips), Pixels(kClientHeightTwips));
}

QSize frmBrimvale::InitialSize(const QSize& available) {
  return DesignSize().boundedTo(available - kFrameAllowance);
}

frmBrimvale::frmBrimvale(QWidget* parent) : QWidget(parent), previous_sink_(Process().sink) {
  setObjectName(QStringLiteral("frmBrimvale"));
  setWindowTitle(QString::fromLatin1(kWindowTitle));

  // Created from the layout table, in its tab order; labels take no focus. The verdict's status
  // line, which the table does not hold, has the font of the log location (Label2).
  std::vector<QWidget*> focus_order;
  for (const ControlSpec& spec : kWindowControls) {
    QWidget* control = MakeControl(this, spec);
    if (spec.kind != ControlKind::kLabel) focus_order.push_back(control);
  }
  for (size_t i = 1; i < focus_order.size(); ++i) {
    QWidget::setTabOrder(focus_order[i - 1], focus_order[i]);
  }
  cmdExit_ = Control<QPushButton>(this, "cmdExit");
  cmdStart_ = Control<QPushButton>(this, "cmdStart");
  cmdPrint_ = Control<QPushButton>(this, "cmdPrint");
  for (size_t i = 0; i < lists_.size(); ++i) {
    lists_[i] = Control<QListWidget>(this, "List" + std::to_string(i + 1));
    Label1_[i] = Control<QLabel>(this, "Label1_" + std::to_string(i));
  }
  Label2_ = Control<QLabel>(this, "Label2");
  lblOS_ = Control<QLabel>(this, "lblOS");
  lblVerdict_ = MakeTextLine(this, "lblVerdict", WindowControl("Label2").points);
  // Beside the verdict: the diagnosis, for a run that did not pass; last in the tab order.
  cmdDiagnose_ = MakeButton(this, "cmdDiagnose", tr("&Diagnose..."));
  cmdDiagnose_->setToolTip(
      tr("Check each step from this computer to the data, and say what to change"));
  cmdDiagnose_->setEnabled(false);
  QWidget::setTabOrder(focus_order.back(), cmdDiagnose_);
  new TabColumnsDelegate(lists_[1]);
  new TabColumnsDelegate(lists_[2]);

  // The original arrangement: buttons and the OS label on top; List1 down the left; List2 and
  // List3 side by side, List4 below them; the verdict, then the log location and Exit at the
  // bottom. The lists take the room the window gains, in the proportions of their sizes in the
  // table. The two top buttons keep their designed width.
  cmdStart_->setMinimumWidth(Pixels(WindowControl("cmdStart").width));
  cmdPrint_->setMinimumWidth(Pixels(WindowControl("cmdPrint").width));
  auto* top = new QHBoxLayout;
  top->addWidget(cmdStart_);
  top->addWidget(cmdPrint_);
  top->addSpacing(cmdStart_->fontMetrics().averageCharWidth() * 3);
  top->addWidget(lblOS_, 1);
  auto* verdict = new QHBoxLayout;
  verdict->addWidget(lblVerdict_, 1);
  verdict->addWidget(cmdDiagnose_, 0, Qt::AlignTop);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label2_, 1);
  bottom->addWidget(cmdExit_, 0, Qt::AlignBottom);

  auto* grid = new QGridLayout(this);
  grid->addLayout(top, 0, 0, 1, 3);
  grid->addWidget(Label1_[0], 1, 0);
  grid->addWidget(Label1_[1], 1, 1);
  grid->addWidget(Label1_[2], 1, 2);
  grid->addWidget(lists_[0], 2, 0, 3, 1);
  grid->addWidget(lists_[1], 2, 1);
  grid->addWidget(lists_[2], 2, 2);
  grid->addWidget(Label1_[3], 3, 1, 1, 2);
  grid->addWidget(lists_[3], 4, 1, 1, 2);
  grid->addLayout(verdict, 5, 0, 1, 3);
  grid->addLayout(bottom, 6, 0, 1, 3);
  grid->setColumnStretch(0, WindowControl("List1").width);
  grid->setColumnStretch(1, WindowControl("List2").width);
  grid->setColumnStretch(2, WindowControl("List3").width);
  grid->setRowStretch(2, WindowControl("List2").height);
  grid->setRowStretch(4, WindowControl("List4").height);

  // Start is the default button and has the focus at load, so Enter starts the test.
  cmdStart_->setDefault(true);
  cmdStart_->setFocus();

  // The button is part of the window but has no action.
  cmdPrint_->setEnabled(false);

  connect(cmdStart_, &QPushButton::clicked, this, &frmBrimvale::cmdStart_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &frmBrimvale::cmdExit_Click);
  connect(cmdDiagnose_, &QPushButton::clicked, this, &frmBrimvale::cmdDiagnose_Click);

  sink_.SetObserver([this](ListId list, const std::string& line) { ShowLine(list, line); });
  Process().sink = &sink_;
  SetCriticalMessageHook([this](const std::string& text, const std::string& title) {
    QMessageBox::critical(this, ShownText(title), ShownText(text));
  });

  // The line test's progress goes into the title while the walk runs.
  Process().line_test_progress = [this](int32_t records_read, int32_t last_record) {
    setWindowTitle(QString::fromLatin1(kWindowTitle) +
                   tr("  -  line test: %1 of %2 records read").arg(records_read).arg(last_record));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };

  run_ = std::make_unique<RunSequence>();
  Label2_->setText(ShownText(run_->Label2()));

  const QScreen* screen = QGuiApplication::primaryScreen();
  resize(screen ? InitialSize(screen->availableGeometry().size()) : DesignSize());
}

frmBrimvale::~frmBrimvale() {
  // A diagnosis in progress ends (after its step) before the process's state is put back.
  delete diagnosis_;
  diagnosis_ = nullptr;
  run_.reset();
  SetCriticalMessageHook(nullptr);
  Process().line_test_progress = nullptr;
  Process().sink = previous_sink_;
}

void frmBrimvale::ShowLine(ListId list, const std::string& line) {
  QListWidget* widget = lists_[static_cast<size_t>(list) - 1];
  widget->addItem(HostText(ShownEntry(list, line)));
  widget->scrollToBottom();
  // Paint the new line and handle input now: Start is disabled, so its presses are dropped
  // rather than waiting for the end of the run, and a close asks the run to stop.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void frmBrimvale::cmdStart_Click() {
  if (running_ || diagnosing() || !run_) return;
  running_ = true;
  const bool had_focus = cmdStart_->hasFocus();
  cmdStart_->setEnabled(false);
  cmdDiagnose_->setEnabled(false);
  bool failed = false;
  {
    WaitCursor wait;
    try {
      run_->Start();
    } catch (const BBError&) {
      failed = true;
    }
  }
  setWindowTitle(QString::fromLatin1(kWindowTitle));
  running_ = false;
  cmdStart_->setEnabled(true);
  if (had_focus) cmdStart_->setFocus();
  if (close_requested_) {
    close();
    return;
  }
  lblOS_->setText(ShownText(run_->lblOS()));
  lblVerdict_->setText(ShownText(run_->Verdict()));
  SetTextColor(lblVerdict_, run_->Passed() ? kPassed : kNotPassed);
  cmdDiagnose_->setEnabled(!run_->Passed());
  if (failed && run_->failure()) {
    QMessageBox::critical(this, QString::fromLatin1(kApplicationTitle),
                          HostText(RunErrorMessage(ShownError(*run_->failure()))));
  }
}

void frmBrimvale::cmdExit_Click() { close(); }

bool frmBrimvale::diagnosing() const { return diagnosis_ != nullptr && diagnosis_->running(); }

void frmBrimvale::cmdDiagnose_Click() {
  if (running_ || diagnosing() || !run_) return;
  if (diagnosis_ == nullptr) {
    diagnosis_ = new frmDiagnosis(this);
    diagnosis_->setWindowFlag(Qt::Window);
    connect(diagnosis_, &frmDiagnosis::diagnosisEnded, this, &frmBrimvale::DiagnosisEnded);
  }
  // The diagnosis has the process's state to itself until it ends.
  cmdStart_->setEnabled(false);
  cmdDiagnose_->setEnabled(false);
  diagnosis_->Run();
}

void frmBrimvale::DiagnosisEnded() {
  cmdStart_->setEnabled(true);
  cmdDiagnose_->setEnabled(!run_->Passed());
  if (close_requested_) close();
}

void frmBrimvale::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (cmdStart_->isEnabled()) cmdStart_->animateClick();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmBrimvale::closeEvent(QCloseEvent* event) {
  if (running_) {
    close_requested_ = true;
    run_->RequestStop();
    event->ignore();
    return;
  }
  if (diagnosing()) {
    close_requested_ = true;
    diagnosis_->RequestStop();
    event->ignore();
    return;
  }
  if (diagnosis_ != nullptr) diagnosis_->close();
  if (run_) run_->Unload();
  event->accept();
}

}  // namespace brimvale
