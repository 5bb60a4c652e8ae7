#include "app/win32/frm_brimvale_win32.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/diagnosis_report.h"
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
// Beside the verdict, at its right end: Diagnose.
constexpr int kDiagnoseId = 201;
constexpr int32_t kDiagnoseWidth = 1500;
// The diagnosis window: its class, its size at 96 dots per inch, its controls, and the message
// by which the worker wakes it.
constexpr wchar_t kDiagnosisClassName[] = L"BrimvaleDiagnosis";
constexpr int kDiagnosisWidth = 800;
constexpr int kDiagnosisHeight = 660;
constexpr int kStatusId = 301;
constexpr int kRowsId = 302;
constexpr int kCopyId = 303;
constexpr int kCloseId = 304;
constexpr UINT kCollectMessage = WM_APP + 1;
// The most a row of an owner-drawn list box may be high.
constexpr int kMaxRowHeight = 255;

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

// UTF-16 of UTF-8 text (the diagnosis's rows and report).
std::wstring WideUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  return wide;
}

std::vector<std::wstring> Fields(const std::wstring& text) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (size_t tab = text.find(L'\t'); tab != std::wstring::npos; tab = text.find(L'\t', start)) {
    fields.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

bool IsColumnList(int id) { return id == ControlId("List2") || id == ControlId("List3"); }

// The left and right margins of a list box's text.
constexpr int kTextMargin = 2;

// Where field (of fields) of a row is drawn: from its column's stop to the next stop, the last
// one to the row's end.
RECT FieldRect(const RECT& row, const std::vector<int>& stops, size_t field, size_t fields) {
  RECT rect = row;
  rect.left = row.left + kTextMargin + (field < stops.size() ? stops[field] : 0);
  if (field + 1 < fields && field + 1 < stops.size()) {
    rect.right = row.left + kTextMargin + stops[field + 1];
  } else {
    rect.right = row.right - kTextMargin;
  }
  return rect;
}

// Puts text on the clipboard as Unicode text.
void PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return;
  ::EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(::GlobalLock(memory), text.c_str(), bytes);
    ::GlobalUnlock(memory);
    if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
  }
  ::CloseClipboard();
}

COLORREF MarkColour(StepStatus status) {
  switch (status) {
    case StepStatus::kOk:
      return kPassed;
    case StepStatus::kWarning:
      return RGB(150, 80, 0);
    case StepStatus::kFailed:
      return kNotPassed;
    case StepStatus::kSkipped:
      return RGB(96, 96, 96);
  }
  return kNotPassed;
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
  if (std::string_view(name) == "cmdDiagnose") return kDiagnoseId;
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
        style |= WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_EXTENDEDSEL | LBS_NOTIFY;
        // List2 and List3 draw their fields in columns themselves; their text stays as it is.
        if (IsColumnList(kFirstId + static_cast<int>(i))) {
          style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
        } else {
          style |= LBS_USETABSTOPS;
        }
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
  // Last in the tab order; enabled after a run that did not pass.
  ::CreateWindowExW(0, L"BUTTON", L"&Diagnose...",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, 0, 0, 10, 10,
                    window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDiagnoseId)), instance,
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
  // A diagnosis in progress ends (after its step) before the process's state is put back.
  diagnosis_.reset();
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
    if (IsColumnList(kFirstId + static_cast<int>(i))) {
      // An owner-drawn row is as high as the list's font.
      TEXTMETRICW metrics{};
      HGDIOBJ previous = ::SelectObject(dc, font);
      ::GetTextMetricsW(dc, &metrics);
      ::SelectObject(dc, previous);
      ::SendMessageW(control, LB_SETITEMHEIGHT, 0, metrics.tmHeight);
    }
  }
  HWND verdict = ::GetDlgItem(window_, kVerdictId);
  ::SendMessageW(verdict, WM_SETFONT, reinterpret_cast<WPARAM>(label_fonts_[1]), FALSE);
  ::MoveWindow(verdict, ::MulDiv(360, width, kClientWidthTwips),
               ::MulDiv(kVerdictTop, height, kWindowHeightTwips),
               ::MulDiv(kClientWidthTwips - 960 - kDiagnoseWidth, width, kClientWidthTwips),
               ::MulDiv(kVerdictHeight - 60, height, kWindowHeightTwips), FALSE);
  HWND diagnose = ::GetDlgItem(window_, kDiagnoseId);
  ::SendMessageW(diagnose, WM_SETFONT, reinterpret_cast<WPARAM>(control_font_), FALSE);
  ::MoveWindow(diagnose,
               ::MulDiv(kClientWidthTwips - 360 - kDiagnoseWidth, width, kClientWidthTwips),
               ::MulDiv(kVerdictTop - 15, height, kWindowHeightTwips),
               ::MulDiv(kDiagnoseWidth, width, kClientWidthTwips),
               ::MulDiv(kVerdictHeight - 30, height, kWindowHeightTwips), FALSE);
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
        if (LOWORD(wparam) == kDiagnoseId) cmdDiagnose_Click();
        return 0;
      }
      break;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlType == ODT_LISTBOX && IsColumnList(static_cast<int>(item->CtlID))) {
        item->itemHeight = static_cast<UINT>(::MulDiv(13, static_cast<int>(dpi_), 96));
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType == ODT_LISTBOX && IsColumnList(static_cast<int>(item->CtlID))) {
        DrawColumns(*item);
        return TRUE;
      }
      break;
    }
    case WM_SETCURSOR:
      // During a run the window handles its messages, and shows that it is busy.
      if (running_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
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
      RemeasureColumns();
      return 0;
    }
    case WM_CLOSE:
      // Unload. During a run or a diagnosis it is asked to end after its current step; the window
      // closes then.
      if (running_) {
        close_requested_ = true;
        run_->RequestStop();
        return 0;
      }
      if (diagnosing()) {
        close_requested_ = true;
        diagnosis_->RequestStop();
        return 0;
      }
      if (run_) run_->Unload();
      diagnosis_.reset();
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
  const std::wstring text = Wide(ShownEntry(list, line));
  const LRESULT index =
      ::SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (IsColumnList(::GetDlgCtrlID(box)) && MeasureColumns(::GetDlgCtrlID(box), text)) {
    ::InvalidateRect(box, nullptr, TRUE);
  }
  ::SendMessageW(box, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
  // Paint the new line and handle the window's messages now: Start is disabled, so its presses
  // are dropped rather than waiting for the end of the run, and a close asks the run to stop.
  ::UpdateWindow(box);
  PumpMessages();
}

void frmBrimvale::PumpMessages() {
  MSG message;
  while (window_ != nullptr && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
      return;
    }
    if (PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

bool frmBrimvale::PreTranslate(MSG& message) {
  if (TranslateCopyKey(message)) return true;
  if (diagnosis_ != nullptr && diagnosis_->handle() != nullptr &&
      ::IsDialogMessageW(diagnosis_->handle(), &message)) {
    return true;
  }
  return window_ != nullptr && ::IsDialogMessageW(window_, &message);
}

TabColumns& frmBrimvale::Columns(int id) { return columns_[id == ControlId("List2") ? 0 : 1]; }

const TabColumns& frmBrimvale::Columns(int id) const {
  return columns_[id == ControlId("List2") ? 0 : 1];
}

bool frmBrimvale::MeasureColumns(int id, const std::wstring& text) {
  if (text.find(L'\t') == std::wstring::npos) return false;
  HWND list = ::GetDlgItem(window_, id);
  HDC dc = ::GetDC(list);
  HGDIOBJ previous = ::SelectObject(dc, control_font_);
  std::vector<int> widths;
  for (const std::wstring& field : Fields(text)) {
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, field.c_str(), static_cast<int>(field.size()), &extent);
    widths.push_back(extent.cx);
  }
  ::SelectObject(dc, previous);
  ::ReleaseDC(list, dc);
  return Columns(id).Widen(widths);
}

void frmBrimvale::RemeasureColumns() {
  for (const char* name : {"List2", "List3"}) {
    const int id = ControlId(name);
    Columns(id).Clear();
    HWND list = ::GetDlgItem(window_, id);
    const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int row = 0; row < count; ++row) MeasureColumns(id, ListItem(list, row));
    ::InvalidateRect(list, nullptr, TRUE);
  }
}

std::vector<int> frmBrimvale::ColumnStops(int id) const {
  HWND list = ::GetDlgItem(window_, id);
  HDC dc = ::GetDC(list);
  HGDIOBJ previous = ::SelectObject(dc, control_font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, previous);
  ::ReleaseDC(list, dc);
  return Columns(id).Stops(metrics.tmAveCharWidth);
}

std::vector<RECT> frmBrimvale::FieldRects(const char* name, int row) const {
  const int id = ControlId(name);
  HWND list = ::GetDlgItem(window_, id);
  RECT item{};
  ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  const std::vector<int> stops = ColumnStops(id);
  const size_t fields = Fields(ListItem(list, row)).size();
  std::vector<RECT> rects;
  for (size_t field = 0; field < fields; ++field) {
    rects.push_back(FieldRect(item, stops, field, fields));
  }
  return rects;
}

void frmBrimvale::DrawColumns(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  if (item.itemID == static_cast<UINT>(-1)) {
    if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
    return;
  }
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &item.rcItem,
             selected ? ::GetSysColorBrush(COLOR_HIGHLIGHT)
                      : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  const int saved = ::SaveDC(dc);
  ::SelectObject(dc, control_font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
  const std::vector<std::wstring> fields =
      Fields(ListItem(item.hwndItem, static_cast<int>(item.itemID)));
  const std::vector<int> stops = ColumnStops(static_cast<int>(item.CtlID));
  for (size_t field = 0; field < fields.size(); ++field) {
    RECT rect = FieldRect(item.rcItem, stops, field, fields.size());
    ::DrawTextW(dc, fields[field].c_str(), static_cast<int>(fields[field].size()), &rect,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  ::RestoreDC(dc, saved);
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
}

void frmBrimvale::Present(const std::string& text, const std::string& title) {
  if (presenter_) return presenter_(text, title);
  ShowMessageBox(window_, text, title);
}

void frmBrimvale::cmdStart_Click() {
  if (running_ || diagnosing() || !run_) return;
  running_ = true;
  HWND start = Control("cmdStart");
  const bool had_focus = ::GetFocus() == start;
  ::EnableWindow(start, FALSE);
  ::EnableWindow(Control("cmdDiagnose"), FALSE);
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
  if (close_requested_) {
    // Closed during the run, which ended after its current step: the window closes now.
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    return;
  }
  ::SetWindowTextW(Control("lblOS"), Wide(ShownLine(run_->lblOS())).c_str());
  ::SetWindowTextW(::GetDlgItem(window_, kVerdictId), Wide(ShownLine(run_->Verdict())).c_str());
  ::EnableWindow(Control("cmdDiagnose"), run_->Passed() ? FALSE : TRUE);
  if (failed && run_->failure()) {
    Present(RunErrorMessage(ShownError(*run_->failure()), "\r\n"), kApplicationTitle);
  }
}

void frmBrimvale::cmdDiagnose_Click() {
  if (running_ || diagnosing() || !run_ || !::IsWindowEnabled(Control("cmdDiagnose"))) return;
  if (diagnosis_ == nullptr) {
    diagnosis_ = std::make_unique<frmDiagnosis>(window_, [this] { DiagnosisEnded(); });
  }
  if (diagnosis_->handle() == nullptr) return;
  // The diagnosis has the process's state to itself until it ends.
  ::EnableWindow(Control("cmdStart"), FALSE);
  ::EnableWindow(Control("cmdDiagnose"), FALSE);
  diagnosis_->Run();
}

void frmBrimvale::DiagnosisEnded() {
  ::EnableWindow(Control("cmdStart"), TRUE);
  ::EnableWindow(Control("cmdDiagnose"), run_ && !run_->Passed() ? TRUE : FALSE);
  if (close_requested_) ::PostMessageW(window_, WM_CLOSE, 0, 0);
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
  PutOnClipboard(window_, text);
  return true;
}

frmDiagnosis::frmDiagnosis(HWND owner, std::function<void()> ended)
    : ended_(std::move(ended)), job_([this] {
        // On the worker thread: the rows are added on the window's own thread.
        ::PostMessageW(window_, kCollectMessage, 0, 0);
      }) {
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
    window_class.lpszClassName = kDiagnosisClassName;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  if (!registered) return;
  const std::wstring title = L"Diagnosis - " + Wide(kWindowTitle);
  window_ = ::CreateWindowExW(kExStyle, kDiagnosisClassName, title.c_str(), kStyle, CW_USEDEFAULT,
                              CW_USEDEFAULT, kDiagnosisWidth, kDiagnosisHeight, owner, nullptr,
                              instance, this);
  if (window_ == nullptr) return;
  dpi_ = WindowDpi(window_);
  font_ = MakeFont(kControlPoints, false, dpi_);
  bold_ = MakeFont(kControlPoints, true, dpi_);
  struct Child {
    const wchar_t* control_class;
    const wchar_t* caption;
    DWORD style;
    DWORD ex_style;
    int id;
  };
  const Child children[] = {
      {L"STATIC", L"", SS_LEFT | SS_NOPREFIX, 0, kStatusId},
      {L"LISTBOX", L"",
       WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
           LBS_NOTIFY,
       WS_EX_CLIENTEDGE, kRowsId},
      {L"BUTTON", L"&Copy", WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, 0, kCopyId},
      {L"BUTTON", L"C&lose", WS_TABSTOP | BS_PUSHBUTTON, 0, kCloseId},
  };
  for (const Child& child : children) {
    HWND control = ::CreateWindowExW(child.ex_style, child.control_class, child.caption,
                                     WS_CHILD | WS_VISIBLE | child.style, 0, 0, 10, 10, window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(child.id)),
                                     instance, nullptr);
    ::SendMessageW(control, WM_SETFONT,
                   reinterpret_cast<WPARAM>(child.id == kStatusId ? bold_ : font_), FALSE);
  }
  RECT frame{0, 0, ::MulDiv(kDiagnosisWidth, static_cast<int>(dpi_), 96),
             ::MulDiv(kDiagnosisHeight, static_cast<int>(dpi_), 96)};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();
}

frmDiagnosis::~frmDiagnosis() {
  if (job_.running()) {
    job_.RequestStop();
    job_.Wait();
  }
  if (window_ != nullptr) ::DestroyWindow(window_);
  for (HFONT font : {font_, bold_}) {
    if (font != nullptr) ::DeleteObject(font);
  }
}

HWND frmDiagnosis::Control(const char* name) const {
  const std::string_view wanted(name);
  const int id = wanted == "lblDiagnosis"   ? kStatusId
                 : wanted == "lstDiagnosis" ? kRowsId
                 : wanted == "cmdCopy"      ? kCopyId
                 : wanted == "cmdClose"     ? kCloseId
                                            : 0;
  return ::GetDlgItem(window_, id);
}

bool frmDiagnosis::Run() {
  if (window_ == nullptr || !job_.Start()) return false;
  rows_.clear();
  statuses_.clear();
  ::SendMessageW(Control("lstDiagnosis"), LB_RESETCONTENT, 0, 0);
  ::EnableWindow(Control("cmdCopy"), FALSE);
  ShowStatus();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::SetActiveWindow(window_);
  return true;
}

std::wstring frmDiagnosis::ClipboardText() const {
  if (job_.report().steps.empty()) return std::wstring();
  std::wstring text;
  for (const wchar_t c : WideUtf8(DiagnosisText(job_.report(), false))) {
    if (c == L'\n') text += L'\r';
    text += c;
  }
  return text;
}

void frmDiagnosis::Collect() {
  if (!job_.running()) return;  // a wake-up after the end was collected
  const DiagnosisJob::Progress progress = job_.Poll();
  HWND list = Control("lstDiagnosis");
  for (const DiagnosisStep& step : progress.steps) {
    rows_.push_back(WideUtf8(DiagnosisRowText(step)));
    statuses_.push_back(step.status);
    const LRESULT row =
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rows_.back().c_str()));
    ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
  }
  ShowStatus();
  if (progress.finished) {
    ::EnableWindow(Control("cmdCopy"), TRUE);
    // The first failure is what to act on: show it.
    ::SendMessageW(list, LB_SETTOPINDEX, 0, 0);
    if (const DiagnosisStep* failure = job_.report().FirstFailure()) {
      for (size_t row = 0; row < job_.report().steps.size() && row < rows_.size(); ++row) {
        if (&job_.report().steps[row] != failure) continue;
        // Shown from the top when it fits, else with the failure at the top.
        RECT client{};
        RECT item{};
        ::GetClientRect(list, &client);
        ::SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item));
        if (item.bottom > client.bottom) ::SendMessageW(list, LB_SETTOPINDEX, row, 0);
      }
    }
    if (ended_) ended_();
  }
}

void frmDiagnosis::ShowStatus() {
  const std::string line = DiagnosisStatusLine(job_.steps_done(), job_.running(), job_.report());
  ::SetWindowTextW(Control("lblDiagnosis"), WideUtf8(line).c_str());
  ::InvalidateRect(Control("lblDiagnosis"), nullptr, TRUE);
}

void frmDiagnosis::Layout() {
  RECT client{};
  ::GetClientRect(window_, &client);
  auto px = [&](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi_), 96); };
  const int margin = px(10);
  const int button_width = px(90);
  const int button_height = px(26);
  const int status_height = px(20);
  const int width = std::max<int>(client.right - 2 * margin, px(100));
  ::MoveWindow(Control("lblDiagnosis"), margin, margin, width, status_height, FALSE);
  const int buttons_top = std::max<int>(client.bottom - margin - button_height, px(120));
  const int list_top = margin + status_height + px(6);
  ::MoveWindow(Control("lstDiagnosis"), margin, list_top, width,
               std::max(buttons_top - px(8) - list_top, px(40)), FALSE);
  ::MoveWindow(Control("cmdClose"), margin + width - button_width, buttons_top, button_width,
               button_height, FALSE);
  ::MoveWindow(Control("cmdCopy"), margin + width - 2 * button_width - px(8), buttons_top,
               button_width, button_height, FALSE);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void frmDiagnosis::Refill() {
  HWND list = Control("lstDiagnosis");
  const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& row : rows_) {
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  if (top != LB_ERR) ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

namespace {

// A row: its first line (mark and step) and the rest (found, cause, remedy).
std::pair<std::wstring, std::wstring> RowLines(const std::wstring& row) {
  const size_t end = row.find(L'\n');
  if (end == std::wstring::npos) return {row, std::wstring()};
  return {row.substr(0, end), row.substr(end + 1)};
}

constexpr UINT kWrapped = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

}  // namespace

int frmDiagnosis::RowHeight(int row) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return 16;
  HWND list = Control("lstDiagnosis");
  RECT client{};
  ::GetClientRect(list, &client);
  const int pad = ::MulDiv(4, static_cast<int>(dpi_), 96);
  const auto [first, rest] = RowLines(rows_[static_cast<size_t>(row)]);
  HDC dc = ::GetDC(list);
  const int saved = ::SaveDC(dc);
  TEXTMETRICW metrics{};
  ::SelectObject(dc, bold_);
  ::GetTextMetricsW(dc, &metrics);
  RECT rect{0, 0, std::max<int>(client.right - 2 * pad, 40), 0};
  ::SelectObject(dc, font_);
  ::DrawTextW(dc, rest.c_str(), static_cast<int>(rest.size()), &rect, kWrapped | DT_CALCRECT);
  ::RestoreDC(dc, saved);
  ::ReleaseDC(list, dc);
  return std::min<int>(kMaxRowHeight, 2 * pad + metrics.tmHeight + (rect.bottom - rect.top));
}

void frmDiagnosis::DrawRow(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  if (item.itemID == static_cast<UINT>(-1) || item.itemID >= rows_.size()) {
    if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
    return;
  }
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &item.rcItem,
             selected ? ::GetSysColorBrush(COLOR_HIGHLIGHT)
                      : static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  const int saved = ::SaveDC(dc);
  ::SetBkMode(dc, TRANSPARENT);
  const int pad = ::MulDiv(4, static_cast<int>(dpi_), 96);
  RECT rect = item.rcItem;
  ::InflateRect(&rect, -pad, -pad);
  const auto [first, rest] = RowLines(rows_[item.itemID]);
  // The mark and the step, bold, in the mark's colour; then what was found, the cause, the remedy.
  ::SelectObject(dc, bold_);
  ::SetTextColor(
      dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : MarkColour(statuses_[item.itemID]));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::DrawTextW(dc, first.c_str(), static_cast<int>(first.size()), &rect,
              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  rect.top += metrics.tmHeight;
  ::SelectObject(dc, font_);
  ::SetTextColor(dc, selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0));
  ::DrawTextW(dc, rest.c_str(), static_cast<int>(rest.size()), &rect, kWrapped);
  // A thin line between the rows.
  RECT line = item.rcItem;
  line.top = line.bottom - 1;
  ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_BTNFACE));
  ::RestoreDC(dc, saved);
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &item.rcItem);
}

LRESULT CALLBACK frmDiagnosis::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<frmDiagnosis*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<frmDiagnosis*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT frmDiagnosis::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kCollectMessage:
      Collect();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        if (LOWORD(wparam) == kCopyId) PutOnClipboard(window_, ClipboardText());
        if (LOWORD(wparam) == kCloseId) ::SendMessageW(window_, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlID == static_cast<UINT>(kRowsId)) {
        item->itemHeight = static_cast<UINT>(RowHeight(static_cast<int>(item->itemID)));
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlID == static_cast<UINT>(kRowsId)) {
        DrawRow(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      COLORREF colour = RGB(0, 0, 0);
      if (!job_.running() && !job_.report().steps.empty()) {
        colour = job_.report().Passed() ? kPassed : kNotPassed;
      }
      ::SetTextColor(dc, colour);
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetBkColor(dc, RGB(255, 255, 255));
      return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
    }
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        Layout();
        Refill();
      }
      return 0;
    case WM_CLOSE:
      // Closing it stops a diagnosis in progress after its current step; the window stays for
      // the next Diagnose.
      job_.RequestStop();
      ::ShowWindow(window_, SW_HIDE);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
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
    if (window.PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace brimvale::win32
