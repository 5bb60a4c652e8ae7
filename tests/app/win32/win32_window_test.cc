// The Win32 window driven through its controls, as a user would: Start pressed on the button,
// then the list boxes and labels read back and compared with a headless run of the same host.
// Needs a desktop (under Wine: an X display, e.g. Xvfb). No message box ever blocks: the window's
// messages are recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "app/diagnosis_report.h"
#include "app/headless_runner.h"
#include "app/run_sequence.h"
#include "app/win32/frm_brimvale_win32.h"
#include "platform/cp1252.h"
#include "platform/platform_wrapper.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "support/gated_platform.h"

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

// Handles the thread's messages until done() holds, for at most 20 seconds.
template <typename Done>
bool PumpUntil(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Pump();
    ::Sleep(5);
  }
  return true;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
  return bytes;
}

std::wstring ListText(HWND list, int row) {
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, row, 0);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"<no clipboard>";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(::GlobalLock(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

using brimvale::testing::GatedPlatform;

// List1 watched: every line it gets, and once the line `at` arrives, a close posted to the window
// (as a user's click on its close box would queue it).
struct WatchedList {
  static inline WNDPROC previous = nullptr;
  static inline std::vector<std::string> lines;
  static inline std::string at;
  static inline HWND close = nullptr;
  static LRESULT CALLBACK Proc(HWND list, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == LB_ADDSTRING) {
      lines.push_back(Host(reinterpret_cast<const wchar_t*>(lparam)));
      if (lines.back() == at && close != nullptr) ::PostMessageW(close, WM_CLOSE, 0, 0);
    }
    return ::CallWindowProcW(previous, list, message, wparam, lparam);
  }
};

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
  // List2 and List3 draw their columns themselves, and keep their text.
  for (const char* list : {"List2", "List3"}) {
    EXPECT_NE(::GetWindowLongW(Control(list), GWL_STYLE) & LBS_OWNERDRAWFIXED, 0) << list;
    EXPECT_NE(::GetWindowLongW(Control(list), GWL_STYLE) & LBS_HASSTRINGS, 0) << list;
  }
  EXPECT_NE(::GetWindowLongW(Control("List1"), GWL_STYLE) & LBS_USETABSTOPS, 0);
  // Diagnose: beside the verdict, disabled before a run (so not in the tab order above).
  EXPECT_EQ(Text(Control("cmdDiagnose")), "&Diagnose...");
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdDiagnose")));
  RECT verdict{};
  RECT diagnose{};
  ::GetWindowRect(Control("lblVerdict"), &verdict);
  ::GetWindowRect(Control("cmdDiagnose"), &diagnose);
  EXPECT_GE(diagnose.left, verdict.right);
  EXPECT_LT(diagnose.top, verdict.bottom);
  EXPECT_GT(diagnose.bottom, verdict.top);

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

// List2 and List3 stand in columns: in every row, each field starts at its column's x, the same
// for every row, and ends before the next column; the rows' text is the lines' own (tabs kept).
TEST_F(Win32WindowTest, List2AndList3FieldsLineUpInColumns) {
  Press("cmdStart");
  for (const char* name : {"List2", "List3"}) {
    HWND list = Control(name);
    const LRESULT rows = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 2) << name;
    HDC dc = ::GetDC(list);
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    const std::vector<RECT> first = window_->FieldRects(name, 0);
    EXPECT_EQ(first.size(), std::string(name) == "List2" ? 2u : 4u) << name;
    for (int row = 0; row < rows; ++row) {
      const std::wstring text = ListText(list, row);
      ASSERT_NE(text.find(L'\t'), std::wstring::npos) << name << " row " << row;
      const std::vector<RECT> rects = window_->FieldRects(name, row);
      ASSERT_EQ(rects.size(), first.size()) << name << " row " << row;
      size_t start = 0;
      for (size_t field = 0; field < rects.size(); ++field) {
        EXPECT_EQ(rects[field].left, first[field].left)
            << name << " row " << row << " field " << field << ": " << Host(text);
        const size_t end = std::min(text.find(L'\t', start), text.size());
        SIZE extent{};
        ::GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(end - start), &extent);
        if (field + 1 < rects.size()) {
          EXPECT_LT(rects[field].left + extent.cx, rects[field + 1].left)
              << name << " row " << row << ": field " << field << " runs into the next column";
        }
        start = end + 1;
      }
    }
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
  }
  // The record numbers of List3 (its fourth column) start at one x, whatever the name before.
  EXPECT_GT(window_->FieldRects("List3", 0)[3].left, window_->FieldRects("List3", 0)[2].left);
}

// Exit during a run (a close queued while it runs): the run ends once its current step returns
// (the configuration step here), writes no log, and the window closes, as the window of the other
// builds does.
TEST_F(Win32WindowTest, ACloseDuringARunEndsItAfterTheCurrentStep) {
  HWND list1 = Control("List1");
  WatchedList::lines.clear();
  WatchedList::at = "  Init ZarInfo Class";
  WatchedList::close = window_->handle();
  WatchedList::previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(list1, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedList::Proc)));
  ::SendMessageW(Control("cmdStart"), BM_CLICK, 0, 0);
  Pump();
  WatchedList::close = nullptr;
  EXPECT_EQ(window_->handle(), nullptr) << "the window closed after the run's current step";
  const std::vector<std::string>& lines = WatchedList::lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  BusinessBasic Started"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "     Testing lines..."), lines.end());
  EXPECT_FALSE(std::filesystem::exists(demo_->temp_dir() / "Brimvale.Log"));
}

// After a run that did not pass, Diagnose opens the diagnosis: it runs off the window's thread,
// each step's row appears as the step ends (Start stays disabled), every row has its mark, and
// Copy puts the report on the clipboard as "brimvale --diagnose" prints it.
TEST_F(Win32WindowTest, DiagnoseAfterARunThatDidNotPass) {
  std::filesystem::remove(demo_->share_root() / kDemoServer / "KELDLNK" / "ttymap");
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdDiagnose")));
  Press("cmdStart");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(::IsWindowEnabled(Control("cmdDiagnose")));

  GatedPlatform gated;
  Process().platform = &gated;
  Press("cmdDiagnose");
  frmDiagnosis* diagnosis = window_->diagnosis();
  ASSERT_NE(diagnosis, nullptr);
  ASSERT_NE(diagnosis->handle(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(diagnosis->handle()));
  HWND rows = diagnosis->Control("lstDiagnosis");
  // The six steps before terminal_map are shown while it is held.
  ASSERT_TRUE(PumpUntil([&] { return ::SendMessageW(rows, LB_GETCOUNT, 0, 0) == 6; }));
  EXPECT_TRUE(window_->diagnosing());
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdStart")));
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdDiagnose")));
  EXPECT_FALSE(::IsWindowEnabled(diagnosis->Control("cmdCopy")));
  EXPECT_EQ(Text(diagnosis->Control("lblDiagnosis")),
            "Diagnosing: 6 of 12 steps done, now terminal_map ...");
  gated.Open();
  ASSERT_TRUE(PumpUntil([&] { return !window_->diagnosing(); }));

  const Diagnosis& report = diagnosis->report();
  ASSERT_EQ(report.steps.size(), kDiagnosisStepIds.size());
  ASSERT_EQ(::SendMessageW(rows, LB_GETCOUNT, 0, 0), 12);
  for (int row = 0; row < 12; ++row) {
    const DiagnosisStep& step = report.steps[static_cast<size_t>(row)];
    const std::string text = Utf8(ListText(rows, row));
    EXPECT_EQ(text, DiagnosisRowText(step));
    EXPECT_EQ(text.rfind(std::string(StepMark(step.status)) + "  " + step.id + "\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\nfound:  "), std::string::npos) << text;
  }
  EXPECT_EQ(Utf8(ListText(rows, 6)).rfind("[failed]  terminal_map\nfound:  the terminal map", 0),
            0u);
  EXPECT_EQ(Text(diagnosis->Control("lblDiagnosis")),
            "Diagnosis: not passed, first failure: terminal_map");
  EXPECT_TRUE(::IsWindowEnabled(Control("cmdStart")));
  EXPECT_TRUE(::IsWindowEnabled(Control("cmdDiagnose")));
  EXPECT_EQ(Process().platform, &gated);

  // Copy: the text report, whole, with Windows's line ends.
  ASSERT_TRUE(::IsWindowEnabled(diagnosis->Control("cmdCopy")));
  ::SendMessageW(diagnosis->Control("cmdCopy"), BM_CLICK, 0, 0);
  Pump();
  std::string expected;
  for (const char c : DiagnosisText(report, false)) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  EXPECT_EQ(Utf8(ClipboardText()), expected);
  EXPECT_EQ(Utf8(diagnosis->ClipboardText()), expected);
  EXPECT_EQ(expected.rfind("ok      configuration\r\n", 0), 0u);

  // Close hides it; Diagnose again runs a new diagnosis.
  ::SendMessageW(diagnosis->Control("cmdClose"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_FALSE(::IsWindowVisible(diagnosis->handle()));
  Press("cmdDiagnose");
  EXPECT_TRUE(::IsWindowVisible(diagnosis->handle()));
  ASSERT_TRUE(PumpUntil([&] { return !window_->diagnosing(); }));
  EXPECT_EQ(::SendMessageW(rows, LB_GETCOUNT, 0, 0), 12);
}

TEST_F(Win32WindowTest, NoDiagnoseAfterARunThatPassed) {
  Press("cmdStart");
  EXPECT_EQ(Text(Control("lblVerdict")).rfind("Result: passed", 0), 0u);
  EXPECT_FALSE(::IsWindowEnabled(Control("cmdDiagnose")));
  Press("cmdDiagnose");
  EXPECT_EQ(window_->diagnosis(), nullptr);
}

}  // namespace
}  // namespace brimvale::win32
