#ifndef BRIMVALE_APP_WINDOW_WINDOW_MAIN_H_
#define BRIMVALE_APP_WINDOW_WINDOW_MAIN_H_

namespace brimvale {

// Shows frmBrimvale and runs the event loop until the window is gone. The caller has checked that
// a display is available. Returns the event loop's exit code.
int RunWindow(int& argc, char** argv);

}  // namespace brimvale

#endif  // BRIMVALE_APP_WINDOW_WINDOW_MAIN_H_
