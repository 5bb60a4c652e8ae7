#ifndef BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_
#define BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_

// The test window on Windows, with the Win32 controls themselves: three buttons, four list boxes,
// their navy bold headings, the log location and the OS label, laid out from the toolkit-free
// table in window_layout.h and scaled to the monitor's DPI; below them the verdict and beside it
// "Diagnose...", which after a run that did not pass opens the diagnosis window (frmDiagnosis).
// List2 and List3 draw their tab-separated fields in columns, each column as wide as its widest
// field so far, as the window of the other builds does. A thin shell over RunSequence, like the
// window of the other builds: while it lives it is the process's progress sink and shows the data
// layer's critical messages.

// clang-format off
#include <windows.h>
// clang-format on
#undef CopyFile  // the Platform member, not the Win32 macro

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/diagnosis_job.h"
#include "app/tab_columns.h"
#include "app/window_layout.h"
#include "platform/progress_sink.h"

namespace brimvale {

class RunSequence;

namespace win32 {

// The control identifier of a control of kWindowControls (its tab position + 100), of the status
// line "lblVerdict" below them, which shows the last run's verdict, or of "cmdDiagnose" beside it;
// 0 for an unknown name.
int ControlId(const char* name);

// The diagnosis window: a status line that follows the diagnosis step by step, one row per step as
// each step ends (its mark in its colour, what was found, the cause and the remedy:
// DiagnosisRowText), Copy, which puts the report on the clipboard as "brimvale --diagnose" prints
// it, and Close. The diagnosis runs on a worker thread (DiagnosisJob), which wakes the window with
// a posted message, so the windows stay responsive. Controls: lblDiagnosis, lstDiagnosis, cmdCopy,
// cmdClose.
class frmDiagnosis {
 public:
  // owner: the test window; ended is called on the window's thread when a diagnosis has ended.
  frmDiagnosis(HWND owner, std::function<void()> ended);
  // Stops a diagnosis in progress after its current step, waits for it, destroys the window.
  ~frmDiagnosis();

  frmDiagnosis(const frmDiagnosis&) = delete;
  frmDiagnosis& operator=(const frmDiagnosis&) = delete;

  HWND handle() const { return window_; }
  HWND Control(const char* name) const;
  // Clears the rows, starts a new diagnosis and shows the window; false while one runs.
  bool Run();
  bool running() const { return job_.running(); }
  // Asks a diagnosis in progress to end after its current step.
  void RequestStop() { job_.RequestStop(); }
  // The last whole diagnosis (empty until one ended).
  const Diagnosis& report() const { return job_.report(); }
  // What Copy puts on the clipboard: the report as "brimvale --diagnose" prints it, with CR LF.
  std::wstring ClipboardText() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();
  // Adds the rows again: their heights follow the list's width.
  void Refill();
  // On the window's thread, woken by the worker: adds the rows of the steps done.
  void Collect();
  void ShowStatus();
  int RowHeight(int row);
  void DrawRow(const DRAWITEMSTRUCT& item);

  HWND window_ = nullptr;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT bold_ = nullptr;
  std::vector<std::wstring> rows_;
  std::vector<StepStatus> statuses_;
  std::function<void()> ended_;
  DiagnosisJob job_;
};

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
  // What the message loop does before dispatching a message: Ctrl+C in a list, and Tab, Enter and
  // access keys in this window and the diagnosis window. True when the message was handled.
  bool PreTranslate(MSG& message);

  // Whether a run or a diagnosis is in progress (Start is disabled meanwhile).
  bool running() const { return running_; }
  bool diagnosing() const { return diagnosis_ != nullptr && diagnosis_->running(); }
  // The diagnosis window, once Diagnose opened it (nullptr before).
  frmDiagnosis* diagnosis() const { return diagnosis_.get(); }

  // List2 and List3: where each tab-separated field of a row is drawn, in the list's client
  // coordinates (from LB_GETITEMRECT and the columns' stops); for tests.
  std::vector<RECT> FieldRects(const char* list, int row) const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  // Places every control for the client size and DPI, with fonts made for that DPI.
  void Layout();
  void MakeFonts();
  void FreeFonts();

  // Runs one Start: synchronous, with a wait cursor and Start and Diagnose disabled; each appended
  // line is painted at once and the window's messages are handled between lines, so that presses
  // of Start are dropped and a close ends the run after its current step (RunSequence's stop
  // request, as the window of the other builds does). Then the verdict goes to the status line,
  // Diagnose is enabled when the run did not pass, and an error that ended the run is shown with
  // what to change.
  void cmdStart_Click();
  // Opens the diagnosis window and runs the diagnosis there, off the window's thread; Start and
  // Diagnose are disabled until it ends.
  void cmdDiagnose_Click();
  void DiagnosisEnded();
  void ShowLine(ListId list, const std::string& line);
  // Handles the messages waiting for the thread, as the message loop would.
  void PumpMessages();
  void Present(const std::string& text, const std::string& title);

  // The columns of List2 and List3 (index 0 and 1): the widest field of each so far.
  TabColumns& Columns(int id);
  const TabColumns& Columns(int id) const;
  // Widens the columns for a row; true when a column grew.
  bool MeasureColumns(int id, const std::wstring& text);
  void RemeasureColumns();
  std::vector<int> ColumnStops(int id) const;
  void DrawColumns(const DRAWITEMSTRUCT& item);

  HWND window_ = nullptr;
  UINT dpi_ = 96;
  HFONT control_font_ = nullptr;
  std::array<HFONT, 2> label_fonts_ = {};  // 8.25 and 9.75 point, bold
  MemorySink sink_;
  ProgressSink* previous_sink_;
  std::unique_ptr<RunSequence> run_;
  MessagePresenter presenter_;
  std::array<TabColumns, 2> columns_;
  std::unique_ptr<frmDiagnosis> diagnosis_;
  bool running_ = false;
  bool close_requested_ = false;
  bool quit_on_destroy_ = false;
};

// Shows the window and runs its message loop (Tab, access keys and Ctrl+C work as in a dialog)
// until it is closed. Returns the program's exit code; kExitNoDisplay when no window can be made.
int RunWin32Window();

}  // namespace win32
}  // namespace brimvale

#endif  // BRIMVALE_APP_WIN32_FRM_BRIMVALE_WIN32_H_
