/*
 * Creates application, client and window as locals in that order, so they are destroyed in reverse
 * and the window never outlives the client it points to.
 */
#include "display/gui/fixview_window.h"

#include <QApplication>

#include "display/gui/tfm_fixview.h"

namespace display {

int RunFixviewWindow(char* program, const ViewerSettings& settings,
                     const PositionClient::Options& options) {
  // QApplication keeps a reference to this count, so it must outlive app.
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setApplicationName("Fixview");

  PositionClient client(settings, options);
  TfmFixview fm_fixview(&client);
  fm_fixview.show();
  return app.exec();
}

}  // namespace display
