#include "daviderez/gui/converter_app.h"

#include <QApplication>
#include <QMainWindow>

namespace daviderez {

int RunConverterWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Karvex");
  QMainWindow window;
  window.setWindowTitle("Karvex");
  window.show();
  return app.exec();
}

}  // namespace daviderez
