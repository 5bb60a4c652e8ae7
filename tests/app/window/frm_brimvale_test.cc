// Presses Start in the real window (offscreen platform) against the demo host and checks what the
// window shows.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <filesystem>

#include "app/demo_host.h"
#include "app/run_sequence.h"
#include "app/window/frm_brimvale.h"
#include "env/process_state.h"

namespace brimvale {

// Every test slot builds its own DemoHost and frmBrimvale, and init and cleanup call ResetProcess
// before and after each test, so state or environment left by one test does not reach the next.
class FrmBrimvaleTest : public QObject {
  Q_OBJECT

  // Reads and dismisses the next modal message box once it is shown.
  static void CloseNextMessageBox(QString& title, QString& text, QMessageBox::Icon& icon) {
    // The check is queued on a zero-delay timer because the caller's next action opens a modal box
    // and does not return until the box is closed. This must therefore be called before that
    // action, and the timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&title, &text, &icon] {
      // Gives up after five seconds, so that a box that never comes leaves no timer behind.
      auto close = [&title, &text, &icon](auto& self, int tries) -> void {
        // activeModalWidget is null until the box is up, and qobject_cast gives null if some other
        // modal widget is active, so both cases wait and retry.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
          // Up to 500 retries 10 ms apart give the five seconds. After the last one the lambda
          // returns and schedules nothing.
          if (tries < 500) QTimer::singleShot(10, [self, tries] { self(self, tries + 1); });
          return;
        }
        // The values are copied out before accept, because accept closes the box.
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // Accepting closes the box, which ends its loop, so the click that opened it returns and
        // the test goes on to check the copied values.
        box->accept();
      };
      // The first attempt runs with try count 0 on the first timer tick.
      close(close, 0);
    });
  }

 private slots:
  void init() { ResetProcess(); }
  void cleanup() { ResetProcess(); }

  // The window is checked without being shown or started. The Print button stays disabled and
  // lblOS stays empty until a run fills them.
  void ShowsTheControlsAtLoad() {
    DemoHost demo;
    frmBrimvale window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Orvane Data Connection Test     Version 3.0.0.1"));
    QCOMPARE(window.size(), QSize(1020, 661));
    auto* start = window.findChild<QPushButton*>("cmdStart");
    auto* print = window.findChild<QPushButton*>("cmdPrint");
    auto* exit = window.findChild<QPushButton*>("cmdExit");
    QVERIFY(start && print && exit);
    QCOMPARE(start->text(), QStringLiteral("&Start Test"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QCOMPARE(start->geometry(), QRect(16, 17, 155, 26));
    QVERIFY(!print->isEnabled());
    auto* heading = window.findChild<QLabel*>("Label1_3");
    QVERIFY(heading);
    QCOMPARE(heading->text(), QStringLiteral("Environment and System Information"));
    QVERIFY(heading->font().bold());
    QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    auto* label2 = window.findChild<QLabel*>("Label2");
    // The expected log path is built from the demo host's temp directory with std::filesystem, so
    // it follows wherever the host puts that directory.
    QCOMPARE(label2->text(), QString::fromStdString(" Log file location :" +
                                                    (demo.temp_dir() / "Brimvale.Log").string()));
    QCOMPARE(window.findChild<QLabel*>("lblOS")->text(), QString());
    QCOMPARE(window.findChild<QListWidget*>("List4")->palette().color(QPalette::Base),
             QColor(Qt::white));
  }

  void StartFillsTheListsAndStartAgainAppends() {
    DemoHost demo;
    ::setenv("OS", "Linux", 1);
    frmBrimvale window;
    window.show();
    window.activateWindow();
    // The window is waited on until it is active, so that focusWidget at the second run is a
    // widget of this window and the Alt+S press reaches it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* start = window.findChild<QPushButton*>("cmdStart");
    auto* list1 = window.findChild<QListWidget*>("List1");
    auto* list2 = window.findChild<QListWidget*>("List2");
    auto* list3 = window.findChild<QListWidget*>("List3");
    auto* list4 = window.findChild<QListWidget*>("List4");

    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(list1->item(0)->text(), QStringLiteral("Brimvale.exe  version 3.0.1"));
    // After a run, "Connected to..." is the fourth line from the end of List1.
    QCOMPARE(list1->item(list1->count() - 4)->text(), QStringLiteral("Connected to..."));
    QCOMPARE(list2->count(), 14);  // seven links, listed by both start-ups
    QCOMPARE(list3->count(), demo.listed());
    QVERIFY(list3->item(0)->text().startsWith(QStringLiteral("     1\tHTL\tHAND TOOLS")));
    // One run puts 40 rows in List4. The second run doubles every count, which shows that Start
    // appends to the lists rather than clearing them.
    QCOMPARE(list4->count(), 40);
    QCOMPARE(window.findChild<QLabel*>("lblOS")->text(), QStringLiteral("OS is Linux"));
    QVERIFY(std::filesystem::is_regular_file(demo.temp_dir() / "Brimvale.Log"));
    // The first run's List1 count is kept so that the second run can be checked as an exact
    // doubling.
    const int first_run = list1->count();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);  // the access key of Start
    // The access key animates a click, which fires a moment later.
    QTRY_COMPARE(list1->count(), 2 * first_run);
    QCOMPARE(list4->count(), 80);
    QCOMPARE(list3->count(), 2 * demo.listed());
    ::unsetenv("OS");
  }

  // The run ends at the own instance's start-up (no terminal map): the window shows the error in
  // a critical message box and stays usable.
  void RunEndingErrorIsShownAndTheWindowStays() {
    DemoHost demo;
    // Removing ttymap from the demo share's KELDLNK directory makes start-up fail at the terminal
    // map step, before any later step adds rows to List4.
    std::filesystem::remove(demo.share_root() / kDemoServer / "KELDLNK" / "ttymap");
    frmBrimvale window;
    window.show();
    // Being exposed is enough here, because only mouse clicks are sent and no key needs focus.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The reader is installed before the click, because the click does not return until the error
    // box is closed.
    CloseNextMessageBox(title, text, icon);
    QTest::mouseClick(window.findChild<QPushButton*>("cmdStart"), Qt::LeftButton);
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY2(text.contains(QStringLiteral("91")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Object variable or With block variable not set")),
             qPrintable(text));
    // The last List1 line is the failing step. List4 stays empty because the run stopped before
    // filling it.
    QCOMPARE(window.findChild<QListWidget*>("List1")->item(
                 window.findChild<QListWidget*>("List1")->count() - 1)->text(),
             QStringLiteral("    ttymap not found"));
    QCOMPARE(window.findChild<QListWidget*>("List4")->count(), 0);
    QVERIFY(window.isVisible());
  }

  // The data layer's critical messages (the key search's out-of-range report) become a critical
  // message box with the title they are given.
  void CriticalMessagesOfTheDataLayerAreMessageBoxes() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    CloseNextMessageBox(title, text, icon);
    // CriticalMessage is called directly on the current platform, without a run. Once the window
    // exists, the message comes up as a modal box.
    CurrentPlatform().CriticalMessage(
        "Index is returning information out of Range.  File: COMODI LastRec:  3",
        kApplicationTitle);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(title, QString::fromLatin1(kApplicationTitle));
    QCOMPARE(text, QStringLiteral(
                       "Index is returning information out of Range.  File: COMODI LastRec:  3"));
  }

  void ExitClosesTheWindow() {
    DemoHost demo;
    frmBrimvale window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
    // The window is hidden as soon as the click returns, so Exit closes it within the click
    // handler itself.
    QVERIFY(!window.isVisible());
  }
};

}  // namespace brimvale

QTEST_MAIN(brimvale::FrmBrimvaleTest)
#include "frm_brimvale_test.moc"
