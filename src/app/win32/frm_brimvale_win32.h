#ifndef BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_
#define BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_

// The test window on Windows, with the Win32 controls themselves: three buttons, four list boxes
// (with tab stops), their navy bold headings, the log location and the OS label, laid out from the
// toolkit-free table in window_layout.h and scaled to the monitor's DPI. A thin shell over
// RunSequence, like the window of the other builds: while it lives it is the process's progress
// sink and shows the data layer's critical messages.

// clang-format off
#include <windows.h>
// clang-format on
#undef CopyFile  // the Platform member, not the Win32 macro

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/window_layout.h"
#include "platform/progress_sink.h"

namespace brimvale {

class RunSequence;

namespace win32 {

// The control identifier of a control of kWindowControls (its tab position + 100), or of the
// status line "lblVerdict" below them, which shows the last run's verdict; 0 for an unknown name.
int ControlId(const char* name);

class frmBrimvale {
 public:
  // Shows a message to the user (text, title): the error that ended a run, and the data layer's
  // critical messages. A modal message box unless replaced (tests record them instead).
  using MessagePresenter = std::function<void(const std::string&, const std::string&)>;

  // Load: creates the window and its controls (not yet shown), reads TEMP and shows the log
  // location in Label2. handle() is null when no window could be made (no desktop).
  frmBrimvale();
  // Unload: releases the own data layer instance and destroys the window.
  ~frmBrimvale();

  frmBrimvale(const frmBrimvale&) = delete;
  frmBrimvale& operator=(const frmBrimvale&) = delete;

  HWND handle() const { return window_; }
  HWND Control(const char* name) const { return ::GetDlgItem(window_, ControlId(name)); }
  void SetMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }
  // Closing the window ends the thread's message loop (the program's one window).
  void QuitOnDestroy() { quit_on_destroy_ = true; }

  // Ctrl+C in a list box copies its selected lines (every line when none is selected) as text.
  // Returns whether the message was such a key.
  bool TranslateCopyKey(const MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  // Places every control for the client size and DPI, with fonts made for that DPI.
  void Layout();
  void MakeFonts();
  void FreeFonts();

  // Runs one Start: synchronous, with a wait cursor and Start disabled; each appended line is
  // painted at once. Clicks and keys that arrive meanwhile are dropped (a close waits for the end
  // of the run). Then the verdict goes to the status line, and an error that ended the run is shown
  // with what to change.
  void cmdStart_Click();
  void ShowLine(ListId list, const std::string& line);
  void Present(const std::string& text, const std::string& title);

  HWND window_ = nullptr;
  UINT dpi_ = 96;
  HFONT control_font_ = nullptr;
  std::array<HFONT, 2> label_fonts_ = {};  // 8.25 and 9.75 point, bold
  MemorySink sink_;
  ProgressSink* previous_sink_;
  std::unique_ptr<RunSequence> run_;
  MessagePresenter presenter_;
  bool running_ = false;
  bool quit_on_destroy_ = false;
};

// Shows the window and runs its message loop (Tab, access keys and Ctrl+C work as in a dialog)
// until it is closed. Returns the program's exit code; kExitNoDisplay when no window can be made.
int RunWin32Window();

}  // namespace win32
}  // namespace brimvale

#endif  // BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_
