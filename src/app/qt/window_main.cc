#include "app/qt/window_main.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <cerrno>
#include <clocale>
#include <cstdio>

#include "app/qt/frm_brimvale.h"

namespace brimvale {

namespace {

// In the probing child: a fatal message of the toolkit (no display) ends the child with 1 instead
// of an abort; other messages are not the user's concern.
void ProbeMessages(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type == QtFatalMsg) ::_exit(1);
}

}  // namespace

bool DisplayAnswers(int argc, char** argv) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return true;  // cannot tell: let the window try
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
    }
    qInstallMessageHandler(ProbeMessages);
    int probe_argc = argc;
    QGuiApplication probe(probe_argc, argv);
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunWindow(int& argc, char** argv) {
  QApplication app(argc, argv);
  // The toolkit adopts the user's locale for everything; numbers in host data and in the data
  // layer's texts stay in the C form, only dates and times follow the user.
  std::setlocale(LC_NUMERIC, "C");
  frmBrimvale window;
  window.show();
  return app.exec();
}

}  // namespace brimvale
