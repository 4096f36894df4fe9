// Renders one of the converter's windows, as it looks after start, into a
// PNG file. Meant for the offscreen platform (scripts/screenshot-window).
//
//   window_screenshot OUT.png [main|gps|check|choice]
//
// "main" is the main window on its first page, "gps" on its second, "check"
// the check window, "choice" the choice dialog asking about two sample sites.

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>

#include "daviderez/gui/check_window.h"
#include "daviderez/gui/converter_window.h"
#include "daviderez/gui/duplicate_choice_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_screenshot OUT.png [main|gps|check|choice]\n");
    return 2;
  }
  QApplication::setApplicationName("Karvex");
  const QString which = argc > 2 ? QString(argv[2]) : QString("main");
  daviderez::ConverterWindow main_window;
  daviderez::DuplicateChoiceDialog choice;
  daviderez::CheckWindow check([&] { return main_window.source_path(); }, &choice);
  QWidget* shown = &main_window;
  main_window.show();
  if (which == "gps") {
    main_window.findChild<QTabWidget*>()->setCurrentIndex(1);
  } else if (which == "check") {
    shown = &check;
  } else if (which == "choice") {
    choice.SetQuestion({"HAM0112302", "HAM0112303"});
    shown = &choice;
  } else if (which != "main") {
    std::fprintf(stderr, "window_screenshot: unknown window %s\n", argv[2]);
    return 2;
  }
  shown->show();
  // Laid out as the event loop would before the first paint: the second
  // page asks for a larger window.
  if (QLayout* layout = shown->layout()) layout->activate();
  if (!shown->grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "window_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
