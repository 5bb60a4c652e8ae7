#ifndef BRIMVALE_APP_QT_WINDOW_MAIN_H_
#define BRIMVALE_APP_QT_WINDOW_MAIN_H_

namespace brimvale {

// Whether the toolkit can open the display that the environment names. A display that does not
// answer makes the toolkit end the process, so a child process tries it first: it connects as the
// window would and reports back, and this process only learns the outcome. Call before the
// toolkit is started in this process.
bool DisplayAnswers(int argc, char** argv);

// Shows frmBrimvale and runs the event loop until the window is gone. The caller has checked that
// a display answers. Returns the event loop's exit code.
int RunWindow(int& argc, char** argv);

}  // namespace brimvale

#endif  // BRIMVALE_APP_QT_WINDOW_MAIN_H_
