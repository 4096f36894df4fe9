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
  ConverterWindow converter_window;
  CheckWindow check_window([&converter_window] { return converter_window.source_path(); });
  DuplicateChoiceDialog choice_dialog;
  check_window.SetChoiceDialog(&choice_dialog);
  converter_window.SetCheckWindow(&check_window);
  QObject::connect(&converter_window, &ConverterWindow::sourcePathChanged, &check_window,
                   &CheckWindow::ShowSourcePath);

  // Closing the main window ends the converter, also while the check
  // window is open.
  check_window.setAttribute(Qt::WA_QuitOnClose, false);
  choice_dialog.setAttribute(Qt::WA_QuitOnClose, false);

  converter_window.show();
  return app.exec();
}

}  // namespace daviderez
