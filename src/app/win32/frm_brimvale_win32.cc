#include "app/win32/frm_brimvale_win32.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/run_report.h"
#include "app/run_sequence.h"
#include "app/run_verdict.h"
#include "app/shown_text.h"
#include "platform/cp1252.h"
#include "platform/error.h"
#include "platform/windows/windows_platform.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace brimvale::win32 {

namespace {

constexpr wchar_t kClassName[] = L"BrimvaleTestWindow";
constexpr int kFirstId = 100;
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
// The regular font of buttons and lists, as the window was laid out.
constexpr double kControlPoints = 8.25;
// The status line with the last run's verdict, below the designed area, and its colours.
constexpr int kVerdictId = 200;
constexpr int32_t kVerdictTop = kClientHeightTwips;
constexpr int32_t kVerdictHeight = 360;
constexpr int32_t kWindowHeightTwips = kVerdictTop + kVerdictHeight;
constexpr COLORREF kPassed = RGB(0, 100, 0);
constexpr COLORREF kNotPassed = RGB(128, 0, 0);

std::wstring Wide(std::string_view host_text) {
  const std::u16string wide = Cp1252ToUtf16(host_text);
  return std::wstring(wide.begin(), wide.end());
}

const ControlSpec& Spec(size_t index) { return kWindowControls[index]; }

int Scale(int32_t twips, UINT dpi) { return ::MulDiv(twips, static_cast<int>(dpi), kTwipsPerInch); }

// The window's DPI where Windows tells it per monitor (Windows 10), else the screen's.
UINT WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi != nullptr && window != nullptr) {
    if (const UINT dpi = get_dpi(window)) return dpi;
  }
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// "MS Sans Serif" is a bitmap face of a few sizes; where Windows has its scalable successor, that
// one keeps the look at every DPI.
std::wstring LabelFace() {
  static const std::wstring face = [] {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    ::wcscpy(wanted.lfFaceName, L"Microsoft Sans Serif");
    bool found = false;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &wanted, FoundFace, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, screen);
    return found ? std::wstring(L"Microsoft Sans Serif") : Wide(kLabelFace);
  }();
  return face;
}

HFONT MakeFont(double points, bool bold, UINT dpi) {
  const int height = -::MulDiv(static_cast<int>(points * 100 + 0.5), static_cast<int>(dpi), 7200);
  return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, LabelFace().c_str());
}

bool IsList(int id) {
  const int index = id - kFirstId;
  return index >= 0 && index < static_cast<int>(kWindowControls.size()) &&
         Spec(static_cast<size_t>(index)).kind == ControlKind::kList;
}

std::wstring ListItem(HWND list, int index) {
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == LB_ERR) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Start presses and keys that waited while a run had the thread.
void DropPendingInput() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

}  // namespace

int ControlId(const char* name) {
  if (std::string_view(name) == "lblVerdict") return kVerdictId;
  for (size_t i = 0; i < kWindowControls.size(); ++i) {
    if (std::string_view(Spec(i).name) == name) return kFirstId + static_cast<int>(i);
  }
  return 0;
}

frmBrimvale::frmBrimvale() : previous_sink_(Process().sink) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  static const bool registered = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (window_class.hIcon == nullptr) window_class.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return;
  window_ =
      ::CreateWindowExW(kExStyle, kClassName, Wide(kWindowTitle).c_str(), kStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance, this);
  if (window_ == nullptr) return;
  dpi_ = WindowDpi(window_);

  // Created in tab order.
  for (size_t i = 0; i < kWindowControls.size(); ++i) {
    const ControlSpec& spec = Spec(i);
    const wchar_t* control_class = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD ex_style = 0;
    switch (spec.kind) {
      case ControlKind::kButton:
        control_class = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case ControlKind::kList:
        control_class = L"LISTBOX";
        style |= WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS |
                 LBS_EXTENDEDSEL | LBS_NOTIFY;
        ex_style = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::kLabel:
        style |= SS_LEFT | SS_NOPREFIX;
        break;
    }
    ::CreateWindowExW(ex_style, control_class, Wide(spec.caption).c_str(), style, 0, 0, 10, 10,
                      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + i)),
                      instance, nullptr);
  }
  ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 10, 10,
                    window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kVerdictId)), instance,
                    nullptr);
  // The button is part of the window but has no action.
  ::EnableWindow(Control("cmdPrint"), FALSE);

  RECT frame{0, 0, Scale(kClientWidthTwips, dpi_), Scale(kWindowHeightTwips, dpi_)};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  MakeFonts();
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();

  sink_.SetObserver([this](ListId list, const std::string& line) { ShowLine(list, line); });
  Process().sink = &sink_;
  SetCriticalMessageHook([this](const std::string& text, const std::string& title) {
    Present(ShownLine(text), ShownLine(title));
  });

  run_ = std::make_unique<RunSequence>();
  ::SetWindowTextW(Control("Label2"), Wide(ShownLine(run_->Label2())).c_str());
  ::SetFocus(Control("cmdExit"));
}

frmBrimvale::~frmBrimvale() {
  run_.reset();
  SetCriticalMessageHook(nullptr);
  Process().sink = previous_sink_;
  if (window_ != nullptr) ::DestroyWindow(window_);
  FreeFonts();
}

void frmBrimvale::MakeFonts() {
  control_font_ = MakeFont(kControlPoints, false, dpi_);
  label_fonts_[0] = MakeFont(8.25, true, dpi_);
  label_fonts_[1] = MakeFont(9.75, true, dpi_);
}

void frmBrimvale::FreeFonts() {
  for (HFONT& font :
       {std::ref(control_font_), std::ref(label_fonts_[0]), std::ref(label_fonts_[1])}) {
    if (font != nullptr) ::DeleteObject(font);
    font = nullptr;
  }
}

void frmBrimvale::Layout() {
  RECT client{};
  ::GetClientRect(window_, &client);
  // The table's twips spread over the client area: at the designed size that is the DPI's own
  // scale, and a resized window stretches its controls with it.
  const int width = client.right > 0 ? client.right : Scale(kClientWidthTwips, dpi_);
  const int height = client.bottom > 0 ? client.bottom : Scale(kWindowHeightTwips, dpi_);
  HDC dc = ::GetDC(window_);
  for (size_t i = 0; i < kWindowControls.size(); ++i) {
    const ControlSpec& spec = Spec(i);
    HWND control = ::GetDlgItem(window_, kFirstId + static_cast<int>(i));
    HFONT font = control_font_;
    if (spec.kind == ControlKind::kLabel)
      font = spec.points > 9 ? label_fonts_[1] : label_fonts_[0];
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int x = ::MulDiv(spec.left, width, kClientWidthTwips);
    int y = ::MulDiv(spec.top, height, kWindowHeightTwips);
    int w = ::MulDiv(spec.width, width, kClientWidthTwips);
    int h = ::MulDiv(spec.height, height, kWindowHeightTwips);
    if (spec.kind == ControlKind::kLabel && *spec.caption != '\0') {
      // A substitute face may run wider than the original: a heading keeps its last letters.
      const std::wstring caption = Wide(spec.caption);
      SIZE extent{};
      HGDIOBJ previous = ::SelectObject(dc, font);
      ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
      ::SelectObject(dc, previous);
      w = std::max(w, static_cast<int>(extent.cx) + 2);
    }
    ::MoveWindow(control, x, y, w, h, FALSE);
  }
  HWND verdict = ::GetDlgItem(window_, kVerdictId);
  ::SendMessageW(verdict, WM_SETFONT, reinterpret_cast<WPARAM>(label_fonts_[1]), FALSE);
  ::MoveWindow(verdict, ::MulDiv(360, width, kClientWidthTwips),
               ::MulDiv(kVerdictTop, height, kWindowHeightTwips),
               ::MulDiv(kClientWidthTwips - 720, width, kClientWidthTwips),
               ::MulDiv(kVerdictHeight - 60, height, kWindowHeightTwips), FALSE);
  ::ReleaseDC(window_, dc);
  ::InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK frmBrimvale::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<frmBrimvale*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<frmBrimvale*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT frmBrimvale::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        if (LOWORD(wparam) == ControlId("cmdStart")) cmdStart_Click();
        if (LOWORD(wparam) == ControlId("cmdExit")) ::SendMessageW(window_, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      COLORREF colour = RGB(kLabelRed, kLabelGreen, kLabelBlue);
      if (reinterpret_cast<HWND>(lparam) == ::GetDlgItem(window_, kVerdictId) && run_) {
        colour = run_->Passed() ? kPassed : kNotPassed;
      }
      ::SetTextColor(dc, colour);
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, RGB(0, 0, 0));
      ::SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    }
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) Layout();
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      FreeFonts();
      MakeFonts();
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_CLOSE:
      // Unload: refused while a run is in progress.
      if (running_) return 0;
      if (run_) run_->Unload();
      ::DestroyWindow(window_);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      if (quit_on_destroy_) ::PostQuitMessage(0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

void frmBrimvale::ShowLine(ListId list, const std::string& line) {
  if (window_ == nullptr) return;
  HWND box =
      ::GetDlgItem(window_, ControlId(("List" + std::to_string(static_cast<int>(list))).c_str()));
  const LRESULT index = ::SendMessageW(
      box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(ShownEntry(list, line)).c_str()));
  ::SendMessageW(box, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
  // Paint the new line now; clicks and keys wait until the run is over.
  ::UpdateWindow(box);
}

void frmBrimvale::Present(const std::string& text, const std::string& title) {
  if (presenter_) return presenter_(text, title);
  ShowMessageBox(window_, text, title);
}

void frmBrimvale::cmdStart_Click() {
  if (running_ || !run_) return;
  running_ = true;
  HWND start = Control("cmdStart");
  const bool had_focus = ::GetFocus() == start;
  ::EnableWindow(start, FALSE);
  bool failed = false;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  try {
    run_->Start();
  } catch (const BBError&) {
    failed = true;
  }
  ::SetCursor(previous);
  DropPendingInput();
  ::EnableWindow(start, TRUE);
  if (had_focus) ::SetFocus(start);
  running_ = false;
  ::SetWindowTextW(Control("lblOS"), Wide(ShownLine(run_->lblOS())).c_str());
  ::SetWindowTextW(::GetDlgItem(window_, kVerdictId), Wide(ShownLine(run_->Verdict())).c_str());
  if (failed && run_->failure()) {
    Present(RunErrorMessage(ShownError(*run_->failure()), "\r\n"), kApplicationTitle);
  }
}

bool frmBrimvale::TranslateCopyKey(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != 'C' ||
      (::GetKeyState(VK_CONTROL) & 0x8000) == 0 || ::GetParent(message.hwnd) != window_ ||
      !IsList(::GetDlgCtrlID(message.hwnd))) {
    return false;
  }
  HWND list = message.hwnd;
  std::vector<int> indexes;
  const LRESULT selected = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  if (selected > 0) {
    indexes.resize(static_cast<size_t>(selected));
    ::SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(selected),
                   reinterpret_cast<LPARAM>(indexes.data()));
  } else {
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) indexes.push_back(i);
  }
  std::wstring text;
  for (int index : indexes) text += ListItem(list, index) + L"\r\n";
  if (!::OpenClipboard(window_)) return true;
  ::EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
  }
  ::CloseClipboard();
  return true;
}

int RunWin32Window() {
  // Started from Explorer the program got a console of its own; the window does not need it.
  DWORD processes[2] = {};
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
  frmBrimvale window;
  if (window.handle() == nullptr) {
    std::cerr << "brimvale: no window can be shown here.\n"
                 "Run \"brimvale --headless\" to run the test in the terminal.\n";
    return kExitNoDisplay;
  }
  window.QuitOnDestroy();
  ::ShowWindow(window.handle(), SW_SHOWNORMAL);
  ::UpdateWindow(window.handle());
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.TranslateCopyKey(message)) continue;
    if (window.handle() != nullptr && ::IsDialogMessageW(window.handle(), &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace brimvale::win32
