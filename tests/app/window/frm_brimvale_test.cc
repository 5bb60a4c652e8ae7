// Presses Start in the real window (offscreen platform) against the demo host and checks what the
// window shows.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QtTest>

#include "app/demo_host.h"
#include "app/run_sequence.h"
#include "app/window/frm_brimvale.h"
#include "env/process_state.h"

namespace brimvale {

class FrmBrimvaleTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { ResetProcess(); }
  void cleanup() { ResetProcess(); }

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
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* start = window.findChild<QPushButton*>("cmdStart");
    auto* list1 = window.findChild<QListWidget*>("List1");
    auto* list2 = window.findChild<QListWidget*>("List2");
    auto* list3 = window.findChild<QListWidget*>("List3");
    auto* list4 = window.findChild<QListWidget*>("List4");

    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(list1->item(0)->text(), QStringLiteral("Brimvale.exe  version 3.0.1"));
    QCOMPARE(list1->item(list1->count() - 4)->text(), QStringLiteral("Connected to..."));
    QCOMPARE(list2->count(), 14);  // seven links, listed by both start-ups
    QCOMPARE(list3->count(), demo.listed());
    QVERIFY(list3->item(0)->text().startsWith(QStringLiteral("     1\tHTL\tHAND TOOLS")));
    QCOMPARE(list4->count(), 40);
    QCOMPARE(window.findChild<QLabel*>("lblOS")->text(), QStringLiteral("OS is Linux"));
    QVERIFY(std::filesystem::is_regular_file(demo.temp_dir() / "Brimvale.Log"));
    const int first_run = list1->count();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);  // the access key of Start
    // The access key animates a click, which fires a moment later.
    QTRY_COMPARE(list1->count(), 2 * first_run);
    QCOMPARE(list4->count(), 80);
    QCOMPARE(list3->count(), 2 * demo.listed());
    ::unsetenv("OS");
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
