#include "app/window/window_main.h"

#include <QApplication>
#include <clocale>

#include "app/window/frm_brimvale.h"

namespace brimvale {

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
