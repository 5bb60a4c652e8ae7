// Presses Start in the real window (offscreen platform) against the demo host and checks what the
// window shows and how it takes input.

#include "app/qt/frm_brimvale.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QtTest/QtTest>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/demo_host.h"
#include "app/diagnosis_report.h"
#include "app/qt/frm_diagnosis.h"
#include "app/qt/list_clipboard.h"
#include "app/qt/tab_columns_delegate.h"
#include "app/run_sequence.h"
#include "app/window_layout.h"
#include "hostbuilder/host_builder.h"
#include "platform/platform_wrapper.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "support/gated_platform.h"

namespace brimvale {

namespace {

// The default platform with two secrets first in its environment, one in a variable's name and
// one in a value.
class SecretEnvironmentPlatform : public PlatformWrapper {
 public:
  SecretEnvironmentPlatform() : PlatformWrapper(DefaultPlatform()) {}
  std::string EnvironmentString(int32_t index) override {
    switch (index) {
      case 1:
        return "BRIMVALE_SMB_PASSWORD=hunter2";
      case 2:
        return "DATABASE_URL=postgres://app:pa55@db/x";
      default:
        return PlatformWrapper::EnvironmentString(index - 2);
    }
  }
};

using brimvale::testing::GatedPlatform;

// Raw control characters in a text shown: C0 but the tab, DEL and C1, by their offsets.
QString RawControls(const QString& text) {
  QString found;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F)) {
      found += QStringLiteral(" U+%1@%2").arg(static_cast<int>(c), 4, 16, QLatin1Char('0')).arg(i);
    }
  }
  return found;
}

template <typename T>
T* Child(const QWidget& window, const char* name) {
  T* child = window.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("no control %s", name);
  return child;
}

QStringList Texts(const QListWidget* list) {
  QStringList texts;
  for (int row = 0; row < list->count(); ++row) texts.append(list->item(row)->text());
  return texts;
}

// Calls what once, when the list gets an entry with text, or any entry when text is empty (that
// is, during the next run).
// Shows the window and waits until it is the active one, as a user's window would be.
bool ShowActive(QWidget& window) {
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

void OnEntry(QListWidget* list, const QString& text, std::function<void()> what) {
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection =
      QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                       [list, text, connection, what](const QModelIndex&, int first, int) {
                         if (!text.isEmpty() && list->item(first)->text() != text) return;
                         QObject::disconnect(*connection);
                         what();
                       });
}

}  // namespace

class FrmBrimvaleTest : public QObject {
  Q_OBJECT

  struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
  };

  // Reads and dismisses the next modal message box once it is shown.
  static std::shared_ptr<SeenBox> CloseNextMessageBox() {
    auto seen = std::make_shared<SeenBox>();
    QTimer::singleShot(0, [seen] {
      // Gives up after five seconds, so that a box that never comes leaves no timer behind.
      auto close = [seen](auto& self, int tries) -> void {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
          if (tries < 500) QTimer::singleShot(10, [self, tries] { self(self, tries + 1); });
          return;
        }
        *seen = SeenBox{box->windowTitle(), box->text(), box->icon()};
        box->accept();
      };
      close(close, 0);
    });
    return seen;
  }

  // No label's text lies under a button, and every label shows all of its text.
  static void CheckNothingHidden(const QWidget& window) {
    const auto buttons = window.findChildren<QPushButton*>();
    for (const QLabel* label : window.findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      for (const QPushButton* button : buttons) {
        QVERIFY2(!label->geometry().intersects(button->geometry()),
                 qPrintable(label->objectName() + " under " + button->objectName()));
      }
      if (label->wordWrap()) {
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(label->objectName() + " cut off"));
      } else {
        QVERIFY2(label->width() >= label->sizeHint().width(),
                 qPrintable(label->objectName() + " cut off"));
      }
    }
  }

 private slots:
  void init() { ResetProcess(); }
  void cleanup() { ResetProcess(); }

  void ShowsTheControlsAtLoad() {
    DemoHost demo;
    frmBrimvale window;
    QCOMPARE(window.windowTitle(),
             QStringLiteral("Orvane Data Connection Test     Version 3.0.0.1"));
    QCOMPARE(frmBrimvale::DesignSize(), QSize(1020, 661));
    QCOMPARE(window.size(), frmBrimvale::InitialSize(
                                QGuiApplication::primaryScreen()->availableGeometry().size()));
    auto* start = Child<QPushButton>(window, "cmdStart");
    auto* print = Child<QPushButton>(window, "cmdPrint");
    auto* exit = Child<QPushButton>(window, "cmdExit");
    QCOMPARE(start->text(), QStringLiteral("&Start Test"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QVERIFY(start->isDefault());
    QVERIFY(!print->isEnabled());
    auto* heading = Child<QLabel>(window, "Label1_3");
    QCOMPARE(heading->text(), QStringLiteral("Environment and System Information"));
    QVERIFY(heading->font().bold());
    QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    auto* label2 = Child<QLabel>(window, "Label2");
    const QString location = QString::fromStdString(" Log file location :" +
                                                    (demo.temp_dir() / "Brimvale.Log").string());
    QCOMPARE(label2->text(), location);
    QCOMPARE(Child<QLabel>(window, "lblOS")->text(), QString());
    QCOMPARE(Child<QLabel>(window, "lblVerdict")->text(), QString());
    QCOMPARE(Child<QListWidget>(window, "List4")->palette().color(QPalette::Base),
             QColor(Qt::white));

    // The log location can be selected and copied.
    QVERIFY(label2->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(label2->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    label2->setSelection(0, static_cast<int>(location.size()));
    QCOMPARE(label2->selectedText(), location);
  }

  // Every control of the layout table is there under its name, of its kind, with its caption
  // and, for a label, its font and colour; Tab visits the buttons and lists in the table's order.
  void BuildsItsControlsFromTheLayoutTable() {
    DemoHost demo;
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    QStringList focus_order;
    for (const ControlSpec& spec : kWindowControls) {
      const QString name = QString::fromLatin1(spec.name);
      const QString caption = QString::fromLatin1(spec.caption);
      switch (spec.kind) {
        case ControlKind::kButton: {
          auto* button = Child<QPushButton>(window, spec.name);
          QCOMPARE(button->text(), caption);
          if (button->isEnabled()) focus_order.append(name);
          break;
        }
        case ControlKind::kList:
          Child<QListWidget>(window, spec.name);
          focus_order.append(name);
          break;
        case ControlKind::kLabel: {
          auto* label = Child<QLabel>(window, spec.name);
          // A label without a caption is filled at run time (Label2 already holds the log path).
          if (!caption.isEmpty()) QCOMPARE(label->text(), caption);
          QCOMPARE(label->font().pointSizeF(), spec.points);
          QVERIFY2(label->font().bold(), spec.name);
          QCOMPARE(label->palette().color(QPalette::WindowText),
                   QColor(kLabelRed, kLabelGreen, kLabelBlue));
          break;
        }
      }
    }
    Child<QWidget>(window, qPrintable(focus_order.first()))->setFocus();
    for (const QString& name : focus_order) {
      QCOMPARE(QApplication::focusWidget()->objectName(), name);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
  }

  // The window first fits the screen's available area and lays out without hiding text; run
  // again with QT_SCALE_FACTOR set, this shows that it fits at a high screen scale.
  void FitsTheScreenAndHidesNoText() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(window.width())
                            .arg(window.height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY(window.minimumSizeHint().width() <= window.width());
    QVERIFY(window.minimumSizeHint().height() <= window.height());
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    QVERIFY(!Child<QLabel>(window, "lblVerdict")->text().isEmpty());
    QCoreApplication::processEvents();
    CheckNothingHidden(window);
  }

  // The lists take the room the window gains; long texts still stay clear of the buttons.
  void ListsGrowWithTheWindow() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(700, 500);
    QCoreApplication::processEvents();
    std::array<QSize, 4> small;
    for (int i = 0; i < 4; ++i) {
      small[static_cast<size_t>(i)] =
          Child<QListWidget>(window, qPrintable(QStringLiteral("List%1").arg(i + 1)))->size();
    }
    window.resize(1400, 900);
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
      const QSize large =
          Child<QListWidget>(window, qPrintable(QStringLiteral("List%1").arg(i + 1)))->size();
      QVERIFY2(large.width() > small[static_cast<size_t>(i)].width() &&
                   large.height() > small[static_cast<size_t>(i)].height(),
               qPrintable(QStringLiteral("List%1").arg(i + 1)));
    }
    CheckNothingHidden(window);
  }

  void StartFillsTheListsAndStartAgainAppends() {
    DemoHost demo;
    SecretEnvironmentPlatform secrets;
    Process().platform = &secrets;
    ::setenv("OS", "Linux", 1);
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    auto* start = Child<QPushButton>(window, "cmdStart");
    auto* list1 = Child<QListWidget>(window, "List1");
    auto* list2 = Child<QListWidget>(window, "List2");
    auto* list3 = Child<QListWidget>(window, "List3");
    auto* list4 = Child<QListWidget>(window, "List4");
    auto* verdict = Child<QLabel>(window, "lblVerdict");

    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(list1->item(0)->text(), QStringLiteral("Brimvale.exe  version 3.0.1"));
    QCOMPARE(list1->item(list1->count() - 4)->text(), QStringLiteral("Connected to..."));
    QCOMPARE(list2->count(), 16);  // eight links, listed by both start-ups
    QCOMPARE(list3->count(), demo.listed());
    QVERIFY(list3->item(0)->text().startsWith(QStringLiteral("     1\tHTL\tHAND TOOLS")));
    QCOMPARE(list4->count(), 40);
    QCOMPARE(list4->item(0)->text(), QStringLiteral("BRIMVALE_SMB_PASSWORD=********"));
    QCOMPARE(list4->item(1)->text(), QStringLiteral("DATABASE_URL=postgres://app:****@db/x"));
    QCOMPARE(window.findChild<QLabel*>("lblOS")->text(), QStringLiteral("OS is Linux"));
    // The status line says what the headless mode prints last.
    QCOMPARE(verdict->text(), QStringLiteral("Result: passed, %1 lines listed").arg(demo.listed()));
    QVERIFY(verdict->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(std::filesystem::is_regular_file(demo.temp_dir() / "Brimvale.Log"));
    const int first_run = list1->count();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S,
                    Qt::AltModifier);  // the access key of Start
    // The access key animates a click, which fires a moment later.
    QTRY_COMPARE(list1->count(), 2 * first_run);
    QCOMPARE(list4->count(), 80);
    QCOMPARE(list3->count(), 2 * demo.listed());
    ::unsetenv("OS");
  }

  // Host text with control characters (a terminal id retitling a terminal, a link name with a
  // line break and the bytes that decode to C1 controls) is shown escaped: no list entry and no
  // label holds a raw control character but the tab.
  void HostTextShowsNoControlCharacters() {
    DemoHost demo;
    hostbuilder::HostBuilder host(demo.share_root(), kDemoServer);
    host.WriteTtymap({DefaultPlatform().ComputerName() + " T\x1B]0;title\a\x9Dx\r,4"});
    host.WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                         {":D1:ELINEL", "D1:FILE12"},
                         {":D1:COMODI", "D1:FILE12"},
                         {":D1:O\x1B[8mRD\r\nX\x81\x8D\x8F\x90\x9D\x7F", "D1:FILE\a20"}});
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    QStringList shown;
    for (const char* name : {"List1", "List2", "List3", "List4"}) {
      shown += Texts(Child<QListWidget>(window, name));
    }
    for (const char* name : {"Label2", "lblOS", "lblVerdict"}) {
      shown += Child<QLabel>(window, name)->text();
    }
    for (const QString& text : shown) {
      QVERIFY2(RawControls(text).isEmpty(), qPrintable(text.toHtmlEscaped() + RawControls(text)));
    }
    QVERIFY(shown.contains(QStringLiteral("     terminal id=T\\x1B]0;title\\x07\\x9Dx\\x0D")));
    QVERIFY(shown.contains(QStringLiteral(
        "    :D1:O\\x1B[8mRD\\x0D\\x0AX\\x81\\x8D\\x8F\\x90\\x9D\\x7F\tD1:FILE\\x0720")));
    QCOMPARE(Child<QLabel>(window, "lblVerdict")->text(),
             QStringLiteral("Result: passed, %1 lines listed").arg(demo.listed()));
  }

  // List2 and List3 stand in columns: every field starts at its column's stop and ends before
  // the next one.
  void TabSeparatedFieldsStandInColumns() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    for (const char* name : {"List2", "List3"}) {
      auto* list = Child<QListWidget>(window, name);
      auto* columns = qobject_cast<TabColumnsDelegate*>(list->itemDelegate());
      QVERIFY2(columns != nullptr, name);
      const std::vector<int> stops = columns->Stops();
      QCOMPARE(stops.size(), size_t{std::strcmp(name, "List2") == 0 ? 2u : 4u});
      const QFontMetrics metrics(list->font());
      for (const QString& text : Texts(list)) {
        const QStringList fields = text.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
          const auto column = static_cast<size_t>(i);
          QVERIFY2(stops[column] + metrics.horizontalAdvance(fields[i]) < stops[column + 1],
                   qPrintable(QStringLiteral("%1: \"%2\" runs into the next column")
                                  .arg(QString::fromLatin1(name), fields[i])));
        }
      }
    }
  }

  // Several lines can be selected; Ctrl+A selects all, Ctrl+C copies the selection, and the
  // context menu copies the whole list.
  void ListsCopyTheirLines() {
    DemoHost demo;
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    auto* list3 = Child<QListWidget>(window, "List3");
    QCOMPARE(list3->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list3->contextMenuPolicy(), Qt::ActionsContextMenu);
    list3->setFocus();
    list3->clearSelection();
    list3->item(0)->setSelected(true);
    list3->item(2)->setSelected(true);
    QTest::keyClick(list3, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             list3->item(0)->text() + QLatin1Char('\n') + list3->item(2)->text());

    QTest::keyClick(list3, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list3->selectedItems().size(), list3->count());
    QTest::keyClick(list3, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), Texts(list3).join(QLatin1Char('\n')));

    // "Copy All" from the context menu of List1, whatever is selected; an entry's CR LF becomes
    // a plain line break.
    auto* list1 = Child<QListWidget>(window, "List1");
    list1->clearSelection();
    QAction* copy_all = nullptr;
    for (QAction* action : list1->actions()) {
      if (action->text() == QStringLiteral("Copy &All")) copy_all = action;
    }
    QVERIFY(copy_all != nullptr);
    copy_all->trigger();
    QCOMPARE(QApplication::clipboard()->text(), AllText(list1));
    QCOMPARE(AllText(list1).count(QLatin1Char('\n')), list1->count() - 1);
  }

  // Enter presses Start, the default button: at load, and wherever the focus is but on another
  // button.
  void EnterPressesStart() {
    DemoHost demo;
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    auto* list1 = Child<QListWidget>(window, "List1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(list1->count() > 0);
    QTRY_VERIFY(!window.running());
    const int one_run = list1->count();

    list1->setFocus();
    QTest::keyClick(list1, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(list1->count(), 2 * one_run);
    QTRY_VERIFY(!window.running());

    auto* exit = Child<QPushButton>(window, "cmdExit");
    exit->setFocus();
    QTest::keyClick(exit, Qt::Key_Return);
    QTRY_VERIFY(!window.isVisible());
    QCOMPARE(list1->count(), 2 * one_run);  // Enter on Exit exits, it starts nothing
  }

  // During a run Start is disabled: its presses (click, access key, Enter) are dropped, and no
  // second run follows the first.
  void PressesOfStartDuringARunAreDropped() {
    DemoHost demo;
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    auto* start = Child<QPushButton>(window, "cmdStart");
    auto* list1 = Child<QListWidget>(window, "List1");
    bool enabled_during_run = true;
    OnEntry(list1, QString(), [&] {
      enabled_during_run = start->isEnabled();
      QTest::mouseClick(start, Qt::LeftButton);
      QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
      QTest::keyClick(list1, Qt::Key_Return);
    });
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!enabled_during_run);
    QVERIFY(start->isEnabled());
    const int one_run = list1->count();
    QTest::qWait(300);
    QCOMPARE(list1->count(), one_run);
    QCOMPARE(Texts(list1).count(QStringLiteral("Brimvale.exe  version 3.0.1")), 1);
  }

  // Exit during a run: the run ends once its current step returns (the configuration step here),
  // writes no log, and the window closes.
  void ExitDuringARunClosesAfterTheCurrentStep() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* list1 = Child<QListWidget>(window, "List1");
    OnEntry(list1, QStringLiteral("  Init ZarInfo Class"), [&] {
      QTest::mouseClick(Child<QPushButton>(window, "cmdExit"), Qt::LeftButton);
      QVERIFY(window.isVisible());
    });
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    const QStringList texts = Texts(list1);
    QVERIFY(texts.contains(QStringLiteral("  BusinessBasic Started")));
    QVERIFY(!texts.contains(QStringLiteral("     Testing lines...")));
    QVERIFY(!std::filesystem::exists(demo.temp_dir() / "Brimvale.Log"));
  }

  // A run that ends with an error: the message box keeps the number and description and adds
  // what the user needs to act; the status line says the same; the window stays usable.
  void RunEndingErrorsAreShownWithWhatToDo() {
    const struct {
      const char* name;
      QString number;
      QString description;
      QString detail;  // {temp} and {shares} stand for the demo host's folders
    } cases[] = {
        {"no terminal map", QStringLiteral("91"),
         QStringLiteral("Object variable or With block variable not set"),
         QStringLiteral("the terminal map \\\\orvhost\\KELDLNK\\ttymap was not found (mapped to "
                        "{shares}/orvhost/KELDLNK/ttymap)")},
        {"CustomerNumber not a number", QStringLiteral("13"), QStringLiteral("Type mismatch"),
         QStringLiteral("the key CustomerNumber in {temp}/qVXCatalog.ini holds \"4O125\", which "
                        "is not a whole number from -2147483648 to 2147483647")},
    };
    for (const auto& c : cases) {
      ResetProcess();
      DemoHost demo;
      if (std::strcmp(c.name, "no terminal map") == 0) {
        std::filesystem::remove(demo.share_root() / kDemoServer / "KELDLNK" / "ttymap");
      } else {
        std::ofstream(demo.temp_dir() / "qVXCatalog.ini")
            << "[eK-Morva]\nServer=orvhost\nDirectory=D1\nCustomerNumber=4O125\n";
      }
      QString detail = c.detail;
      detail.replace(QStringLiteral("{temp}"), QString::fromStdString(demo.temp_dir().string()));
      detail.replace(QStringLiteral("{shares}"),
                     QString::fromStdString(demo.share_root().string()));
      frmBrimvale window;
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      const auto box = CloseNextMessageBox();
      QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
      QCOMPARE(box->icon, QMessageBox::Critical);
      const QString& text = box->text;
      QVERIFY2(text.startsWith(QStringLiteral("The test ended with error %1 (").arg(c.number)),
               qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("):\n\n") + c.description + QStringLiteral("\n\n")),
               qPrintable(text));
      QVERIFY2(text.endsWith(detail), qPrintable(text + " / " + detail));
      QCOMPARE(Child<QLabel>(window, "lblVerdict")->text(),
               QStringLiteral("Result: the run ended with error %1 (%2): %3")
                   .arg(c.number, c.description, detail));
      QCOMPARE(Child<QListWidget>(window, "List4")->count(), 0);
      QVERIFY(window.isVisible());
      QVERIFY(Child<QPushButton>(window, "cmdStart")->isEnabled());
    }
  }

  // The data layer's critical messages (the key search's out-of-range report) become a critical
  // message box with the title they are given.
  void CriticalMessagesOfTheDataLayerAreMessageBoxes() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto box = CloseNextMessageBox();
    CurrentPlatform().CriticalMessage(
        "Index is returning information out of Range.  File: COMODI LastRec:  3",
        kApplicationTitle);
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->title, QString::fromLatin1(kApplicationTitle));
    QCOMPARE(
        box->text,
        QStringLiteral("Index is returning information out of Range.  File: COMODI LastRec:  3"));
  }

  // After a run that did not pass, Diagnose opens the diagnosis: it runs off the window's thread,
  // each step's row appears as the step ends (the window answers meanwhile, Start stays
  // disabled), every row has its mark, and Copy puts the report on the clipboard as
  // "brimvale --diagnose" prints it.
  void DiagnoseAfterARunThatDidNotPass() {
    DemoHost demo;
    std::filesystem::remove(demo.share_root() / kDemoServer / "KELDLNK" / "ttymap");
    frmBrimvale window;
    QVERIFY(ShowActive(window));
    auto* start = Child<QPushButton>(window, "cmdStart");
    auto* diagnose = Child<QPushButton>(window, "cmdDiagnose");
    QCOMPARE(diagnose->text(), QStringLiteral("&Diagnose..."));
    QVERIFY2(!diagnose->isEnabled(), "nothing to diagnose before a run");
    const auto box = CloseNextMessageBox();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(box->text.startsWith(QStringLiteral("The test ended with error 91")));
    QVERIFY(diagnose->isEnabled());
    // Beside the verdict, on its line.
    auto* verdict = Child<QLabel>(window, "lblVerdict");
    QVERIFY(diagnose->geometry().left() >= verdict->geometry().right());
    QVERIFY(diagnose->geometry().top() < verdict->geometry().bottom());

    GatedPlatform gated;
    Process().platform = &gated;
    QTest::mouseClick(diagnose, Qt::LeftButton);
    frmDiagnosis* diagnosis = window.diagnosis();
    QVERIFY(diagnosis != nullptr);
    QVERIFY(diagnosis->isVisible());
    auto* rows = Child<QListWidget>(*diagnosis, "lstDiagnosis");
    auto* status = Child<QLabel>(*diagnosis, "lblDiagnosis");
    auto* copy = Child<QPushButton>(*diagnosis, "cmdCopy");
    // The six steps before terminal_map are shown while it is held.
    QTRY_COMPARE(rows->count(), 6);
    QVERIFY(window.diagnosing());
    QVERIFY(!start->isEnabled());
    QVERIFY(!diagnose->isEnabled());
    QVERIFY(!copy->isEnabled());
    QCOMPARE(status->text(),
             QStringLiteral("Diagnosing: 6 of 12 steps done, now terminal_map ..."));
    QCOMPARE(Child<QProgressBar>(*diagnosis, "prgDiagnosis")->value(), 6);
    window.resize(window.width() - 20, window.height());  // the window answers meanwhile
    QCoreApplication::processEvents();
    gated.Open();

    QTRY_VERIFY_WITH_TIMEOUT(!window.diagnosing(), 20000);
    QCOMPARE(rows->count(), 12);
    const Diagnosis& report = diagnosis->report();
    QCOMPARE(report.steps.size(), kDiagnosisStepIds.size());
    for (int row = 0; row < rows->count(); ++row) {
      const DiagnosisStep& step = report.steps[static_cast<size_t>(row)];
      const QString text = rows->item(row)->text();
      QCOMPARE(text, QString::fromStdString(DiagnosisRowText(step)));
      QVERIFY2(text.startsWith(QString::fromLatin1(StepMark(step.status)) + QStringLiteral("  ") +
                               QString::fromStdString(step.id) + QLatin1Char('\n')),
               qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("\nfound:  ")), qPrintable(text));
      QVERIFY(!rows->item(row)->icon().isNull());
    }
    const QString failed = rows->item(6)->text();
    QVERIFY2(failed.startsWith(QStringLiteral("[failed]  terminal_map\nfound:  the terminal map")),
             qPrintable(failed));
    QVERIFY(failed.contains(QStringLiteral("\ncause:  ")));
    QVERIFY(failed.contains(QStringLiteral("\nremedy: Restore ttymap")));
    QCOMPARE(status->text(), QStringLiteral("Diagnosis: not passed, first failure: terminal_map"));
    QCOMPARE(Child<QProgressBar>(*diagnosis, "prgDiagnosis")->value(), 12);
    QVERIFY(start->isEnabled());
    QVERIFY(diagnose->isEnabled());
    QCOMPARE(Process().platform, static_cast<Platform*>(&gated));

    // Copy: the text report, whole.
    QVERIFY(copy->isEnabled());
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, QString::fromStdString(DiagnosisText(report, false)));
    QVERIFY(copied.startsWith(QStringLiteral("ok      configuration\n        found:  ")));
    QVERIFY(
        copied.endsWith(QStringLiteral("Diagnosis: not passed, first failure: terminal_map\n")));
    for (const char* id : kDiagnosisStepIds) {
      QVERIFY2(copied.contains(QRegularExpression(
                   QStringLiteral("(^|\n)[a-z]+ +%1\n").arg(QString::fromLatin1(id)))),
               id);
    }

    // Closing it, and Diagnose again: a new diagnosis.
    Child<QPushButton>(*diagnosis, "cmdClose")->click();
    QVERIFY(!diagnosis->isVisible());
    QTest::mouseClick(diagnose, Qt::LeftButton);
    QVERIFY(diagnosis->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.diagnosing(), 20000);
    QCOMPARE(rows->count(), 12);
  }

  // After a run that passed there is nothing to diagnose.
  void NoDiagnoseAfterARunThatPassed() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    QVERIFY(
        Child<QLabel>(window, "lblVerdict")->text().startsWith(QStringLiteral("Result: passed")));
    QVERIFY(!Child<QPushButton>(window, "cmdDiagnose")->isEnabled());
  }

  // Exit during a diagnosis: the diagnosis ends after its current step, then the window closes.
  void ExitDuringADiagnosisClosesAfterItsCurrentStep() {
    DemoHost demo;
    std::filesystem::remove(demo.share_root() / kDemoServer / "KELDLNK" / "ttymap");
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto box = CloseNextMessageBox();
    QTest::mouseClick(Child<QPushButton>(window, "cmdStart"), Qt::LeftButton);
    GatedPlatform gated;
    Process().platform = &gated;
    QTest::mouseClick(Child<QPushButton>(window, "cmdDiagnose"), Qt::LeftButton);
    auto* rows = Child<QListWidget>(*window.diagnosis(), "lstDiagnosis");
    QTRY_COMPARE(rows->count(), 6);
    QTest::mouseClick(Child<QPushButton>(window, "cmdExit"), Qt::LeftButton);
    QVERIFY(window.isVisible());
    gated.Open();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 20000);
    QCOMPARE(rows->count(), 7);  // the step in progress ended
    QCOMPARE(window.diagnosis()->report().steps[7].found, std::string(kStoppedSkip));
  }

  void ExitClosesTheWindow() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
  }
};

}  // namespace brimvale

QTEST_MAIN(brimvale::FrmBrimvaleTest)
#include "frm_brimvale_test.moc"
