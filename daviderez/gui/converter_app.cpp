#include "daviderez/gui/converter_app.h"

#include <QApplication>

#include "daviderez/gui/tfm_check.h"
#include "daviderez/gui/tfm_error.h"
#include "daviderez/gui/tfm_main.h"

namespace daviderez {

int RunConverterWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Karvex");

  // All three windows exist from the start; only the main window is shown.
  TfmMain fm_main;
  Tfm_check fm_check([&fm_main] { return fm_main.SourcePath(); });
  Tfm_error fm_error;
  fm_check.SetChoiceDialog(&fm_error);
  fm_main.SetCheckWindow(&fm_check);
  QObject::connect(&fm_main, &TfmMain::sourcePathChanged, &fm_check, &Tfm_check::ShowSourcePath);

  // Closing the main window ends the converter, also while the check
  // window is open.
  fm_check.setAttribute(Qt::WA_QuitOnClose, false);
  fm_error.setAttribute(Qt::WA_QuitOnClose, false);

  fm_main.show();
  return app.exec();
}

}  // namespace daviderez
