#include "daviderez/gui/converter_app.h"

#include <QApplication>

#include "daviderez/gui/check_window.h"
#include "daviderez/gui/converter_window.h"
#include "daviderez/gui/duplicate_choice_dialog.h"

namespace daviderez {

int RunConverterWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Karvex");

  // All three windows exist from the start; only the main window is shown.
  ConverterWindow fm_main;
  CheckWindow fm_check([&fm_main] { return fm_main.SourcePath(); });
  DuplicateChoiceDialog fm_error;
  fm_check.SetChoiceDialog(&fm_error);
  fm_main.SetCheckWindow(&fm_check);
  QObject::connect(&fm_main, &ConverterWindow::sourcePathChanged, &fm_check, &CheckWindow::ShowSourcePath);

  // Closing the main window ends the converter, also while the check
  // window is open.
  fm_check.setAttribute(Qt::WA_QuitOnClose, false);
  fm_error.setAttribute(Qt::WA_QuitOnClose, false);

  fm_main.show();
  return app.exec();
}

}  // namespace daviderez
