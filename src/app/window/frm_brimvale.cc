#include "app/window/frm_brimvale.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "app/run_sequence.h"
#include "codec/cp1252.h"
#include "env/process_state.h"
#include "platform/error.h"
#include "platform/linux_platform.h"

namespace brimvale {

namespace {

// Positions are kept in twips, as the window was laid out; 15 twips make one pixel.
constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height) {
  return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
               height / kTwipsPerPixel);
}

QString HostText(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

// Bold "MS Sans Serif", or the system's sans font where that face is not installed.
QFont LabelFont(double points) {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"),
                    QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& rect,
                  double points) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(LabelFont(points));
  // The substitute font may run wider than the original face: let a caption keep its last
  // letters rather than clip them.
  QRect fitted = rect;
  fitted.setWidth(std::max(rect.width(), label->sizeHint().width()));
  label->setGeometry(fitted);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
  label->setPalette(palette);
  return label;
}

QListWidget* MakeList(QWidget* parent, const char* name, const QRect& rect) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(rect);
  QPalette palette = list->palette();
  palette.setColor(QPalette::Base, Qt::white);
  list->setPalette(palette);
  return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& rect) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(rect);
  button->setAutoDefault(false);
  return button;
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

frmBrimvale::frmBrimvale(QWidget* parent) : QWidget(parent), previous_sink_(Process().sink) {
  setObjectName(QStringLiteral("frmBrimvale"));
  setWindowTitle(QString::fromLatin1(kWindowTitle));
  setFixedSize(15300 / kTwipsPerPixel, 9915 / kTwipsPerPixel);

  // Created in tab order; labels take no focus.
  cmdExit_ = MakeButton(this, "cmdExit", tr("E&xit"), Twips(13800, 9240, 1080, 480));
  lists_[0] = MakeList(this, "List1", Twips(285, 1215, 3660, 7860));
  cmdStart_ = MakeButton(this, "cmdStart", tr("&Start Test"), Twips(240, 255, 2325, 390));
  cmdPrint_ = MakeButton(this, "cmdPrint", tr("View Log File"), Twips(3075, 240, 2325, 390));
  Label1_[0] = MakeLabel(this, "Label1_0", QStringLiteral("cBusinessbasic init"),
                         Twips(330, 945, 3225, 270), 8.25);
  lists_[1] = MakeList(this, "List2", Twips(4200, 1215, 4980, 2010));
  Label1_[1] = MakeLabel(this, "Label1_1", QStringLiteral("Linksfile contents"),
                         Twips(4245, 945, 3225, 270), 8.25);
  lists_[2] = MakeList(this, "List3", Twips(9480, 1200, 5340, 2010));
  Label1_[2] = MakeLabel(this, "Label1_2", QStringLiteral("Line file contents"),
                         Twips(9480, 960, 3225, 270), 8.25);
  Label1_[3] = MakeLabel(this, "Label1_3", QStringLiteral("Environment and System Information"),
                         Twips(4200, 3480, 3225, 270), 8.25);
  lists_[3] = MakeList(this, "List4", Twips(4200, 3840, 10740, 5130));
  Label2_ = MakeLabel(this, "Label2", QString(), Twips(360, 9360, 12735, 375), 9.75);
  lblOS_ = MakeLabel(this, "lblOS", QString(), Twips(6840, 240, 7815, 375), 9.75);

  QWidget::setTabOrder(cmdExit_, lists_[0]);
  QWidget::setTabOrder(lists_[0], cmdStart_);
  QWidget::setTabOrder(cmdStart_, cmdPrint_);
  QWidget::setTabOrder(cmdPrint_, lists_[1]);
  QWidget::setTabOrder(lists_[1], lists_[2]);
  QWidget::setTabOrder(lists_[2], lists_[3]);
  cmdExit_->setFocus();

  // The button is part of the window but has no action.
  cmdPrint_->setEnabled(false);

  connect(cmdStart_, &QPushButton::clicked, this, &frmBrimvale::cmdStart_Click);
  connect(cmdExit_, &QPushButton::clicked, this, &frmBrimvale::cmdExit_Click);

  sink_.SetObserver([this](ListId list, const std::string& line) { ShowLine(list, line); });
  Process().sink = &sink_;
  SetCriticalMessageHook([this](const std::string& text, const std::string& title) {
    QMessageBox::critical(this, HostText(title), HostText(text));
  });

  run_ = std::make_unique<RunSequence>();
  Label2_->setText(HostText(run_->Label2()));
}

frmBrimvale::~frmBrimvale() {
  run_.reset();
  SetCriticalMessageHook(nullptr);
  Process().sink = previous_sink_;
}

void frmBrimvale::ShowLine(ListId list, const std::string& line) {
  QListWidget* widget = lists_[static_cast<size_t>(list) - 1];
  widget->addItem(HostText(line));
  widget->scrollToBottom();
  // Paint the new line now; clicks and keys wait until the run is over.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmBrimvale::cmdStart_Click() {
  if (running_ || !run_) return;
  running_ = true;
  std::optional<BBError> failure;
  {
    WaitCursor wait;
    try {
      run_->Start();
    } catch (const BBError& error) {
      failure = error;
    }
  }
  lblOS_->setText(HostText(run_->lblOS()));
  running_ = false;
  if (failure) {
    QMessageBox::critical(
        this, QString::fromLatin1(kApplicationTitle),
        tr("The test ended with error %1 (%2):\n\n%3")
            .arg(failure->number())
            .arg(HostText(failure->source()), HostText(failure->description())));
  }
}

void frmBrimvale::cmdExit_Click() { close(); }

void frmBrimvale::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  if (run_) run_->Unload();
  event->accept();
}

}  // namespace brimvale
