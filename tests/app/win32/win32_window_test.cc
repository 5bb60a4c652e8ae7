// The Win32 window driven through its controls, as a user would: Start pressed on the button,
// then the list boxes and labels read back and compared with a headless run of the same host.
// Needs a desktop (under Wine: an X display, e.g. Xvfb). No message box ever blocks: the window's
// messages are recorded.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/demo_host.h"
#include "app/headless_runner.h"
#include "app/run_sequence.h"
#include "app/win32/frm_brimvale_win32.h"
#include "platform/cp1252.h"
#include "state/process_state.h"

namespace brimvale::win32 {
namespace {

std::string Host(const std::wstring& text) {
  return Utf16ToCp1252(std::u16string(text.begin(), text.end()));
}

std::vector<std::string> ListLines(HWND list) {
  std::vector<std::string> lines;
  const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, i, 0);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    lines.push_back(Host(text));
  }
  return lines;
}

std::string Text(HWND control) {
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return Host(text);
}

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcess();
    demo_.emplace();
    window_.emplace();
    ASSERT_NE(window_->handle(), nullptr) << "no desktop to make the window on";
    window_->SetMessagePresenter([this](const std::string& text, const std::string& title) {
      messages_.push_back(title + ": " + text);
    });
    ::ShowWindow(window_->handle(), SW_SHOWNORMAL);
    Pump();
  }
  void TearDown() override {
    window_.reset();
    demo_.reset();
    ResetProcess();
  }

  HWND Control(const char* name) const { return window_->Control(name); }
  void Press(const char* button) {
    ::SendMessageW(Control(button), BM_CLICK, 0, 0);
    Pump();
  }

  std::optional<DemoHost> demo_;
  std::optional<frmBrimvale> window_;
  std::vector<std::string> messages_;
};

TEST_F(Win32WindowTest, StartShowsWhatTheHeadlessRunReports) {
  EXPECT_EQ(Text(window_->handle()), kWindowTitle);
  const std::string label2 = Text(Control("Label2"));
  EXPECT_EQ(label2.rfind(" Log file location :", 0), 0u) << label2;
  EXPECT_EQ(Text(Control("lblOS")), "");
  for (const char* list : {"List1", "List2", "List3", "List4"}) {
    EXPECT_TRUE(ListLines(Control(list)).empty()) << list;
  }

  Press("cmdStart");
  std::vector<std::vector<std::string>> shown;
  for (const char* list : {"List1", "List2", "List3", "List4"}) {
    shown.push_back(ListLines(Control(list)));
  }
  const std::string lbl_os = Text(Control("lblOS"));
  const std::string verdict = Text(Control("lblVerdict"));
  EXPECT_TRUE(messages_.empty()) << messages_.front();

  // The same host without the window.
  window_.reset();
  const RunReport report = RunOnce();
  ASSERT_FALSE(report.error.has_value());
  EXPECT_TRUE(report.passed);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(shown[i], report.lists[i]) << "List" << i + 1;
  EXPECT_EQ(shown[2].size(), static_cast<size_t>(demo_->listed()));
  EXPECT_EQ(label2, report.label2);
  EXPECT_EQ(lbl_os, report.lbl_os);
  EXPECT_EQ(verdict, report.verdict);
  EXPECT_EQ(verdict.rfind("Result: passed", 0), 0u) << verdict;
}

TEST_F(Win32WindowTest, SecondStartAppendsAndPressesDuringARunAreDropped) {
  // A click that waits in the queue while the run has the thread is dropped, not a second run.
  ::PostMessageW(Control("cmdStart"), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(Control("cmdStart"), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Press("cmdStart");
  const size_t one_run = ListLines(Control("List1")).size();
  EXPECT_EQ(ListLines(Control("List4")).size(), 40u);
  Press("cmdStart");
  EXPECT_EQ(ListLines(Control("List1")).size(), 2 * one_run);
  EXPECT_EQ(ListLines(Control("List4")).size(), 80u);
  Press("cmdPrint");  // has no action
  EXPECT_EQ(ListLines(Control("List1")).size(), 2 * one_run);
}

TEST_F(Win32WindowTest, ControlsCaptionsFontsColoursAndTabOrder) {
  EXPECT_EQ(Text(Control("cmdStart")), "&Start Test");
  EXPECT_EQ(Text(Control("cmdExit")), "E&xit");
  EXPECT_EQ(Text(Control("cmdPrint")), "View Log File");
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdPrint")));
  EXPECT_EQ(Text(Control("Label1_3")), "Environment and System Information");

  // Tab order: Exit, List1, Start, (View Log File is disabled), List2, List3, List4.
  std::vector<HWND> order;
  HWND at = Control("cmdExit");
  for (int i = 0; i < 6; ++i) {
    order.push_back(at);
    at = ::GetNextDlgTabItem(window_->handle(), at, FALSE);
  }
  EXPECT_EQ(order, (std::vector<HWND>{Control("cmdExit"), Control("List1"), Control("cmdStart"),
                                      Control("List2"), Control("List3"), Control("List4")}));
  EXPECT_EQ(at, Control("cmdExit")) << "and round again";

  // Bold headings in navy; list boxes with tab stops.
  for (const char* label : {"Label1_0", "Label2", "lblOS"}) {
    auto font = reinterpret_cast<HFONT>(::SendMessageW(Control(label), WM_GETFONT, 0, 0));
    LOGFONTW described{};
    ASSERT_NE(::GetObjectW(font, sizeof described, &described), 0) << label;
    EXPECT_EQ(described.lfWeight, FW_BOLD) << label;
    HDC dc = ::GetDC(Control(label));
    ::SendMessageW(window_->handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                   reinterpret_cast<LPARAM>(Control(label)));
    EXPECT_EQ(::GetTextColor(dc), RGB(0, 0, 128)) << label;
    ::ReleaseDC(Control(label), dc);
  }
  EXPECT_NE(::GetWindowLongW(Control("List3"), GWL_STYLE) & LBS_USETABSTOPS, 0);

  // Positions: the twips of the layout at the window's scale (List4 spans 10740 x 5130).
  RECT client{};
  ::GetClientRect(window_->handle(), &client);
  RECT list4{};
  ::GetWindowRect(Control("List4"), &list4);
  const double scale = client.right / 15300.0;
  EXPECT_NEAR(list4.right - list4.left, 10740 * scale, 2);
  // The designed 9915 twips and the status line's 360 below them.
  EXPECT_NEAR(list4.bottom - list4.top, 5130 * (client.bottom / 10275.0), 2);
}

TEST_F(Win32WindowTest, AnErrorThatEndsARunIsShownAndTheWindowStays) {
  // A share that answers without a terminal map: the start-up of the window's instance fails.
  std::filesystem::remove(demo_->share_root() / kDemoServer / "KELDLNK" / "ttymap");
  Press("cmdStart");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("The test ended with error 91"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[0].find("the terminal map"), std::string::npos) << "and what to change";
  EXPECT_EQ(Text(Control("lblVerdict")).rfind("Result: the run ended with error 91", 0), 0u);
  EXPECT_TRUE(::IsWindowEnabled(Control("cmdStart"))) << "Start again after the run";
  EXPECT_TRUE(::IsWindow(window_->handle()));
  Press("cmdExit");
  EXPECT_EQ(window_->handle(), nullptr) << "Exit unloads the window";
}

}  // namespace
}  // namespace brimvale::win32
