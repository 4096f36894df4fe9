#pragma once
// The converter's main window, "Karvex", with two pages: "DOZO Vureruzu",
// the cell-site conversion, and "GPS -> Overlay", the track conversion.
//
// The first page holds the cell-site run's settings: the source and target
// paths (chosen in one file dialog kept between uses, stored exactly as the
// dialog returns them and shown shortened), the conversion mode, "with ID"
// and the marker colour. "make overlay file" runs the conversion on a
// worker thread (worker_run.h) while the window stays live and its status
// line counts the sites; a change of the target during a run reaches it
// from the next site in the per-region modes. "check source file" shows
// the check window beside this one.
//
// Every run writes through overlay documents of its own, but the check
// window rewrites the list a conversion reads, and two runs could write one
// file, so only one run goes on at a time: a run holds the ConversionLock,
// and each window keeps its start button disabled while the lock is held.
//
// Closing the window during a run, of either page or of the check window,
// asks that run to stop and closes the window once it has ended: a
// cell-site run then writes nothing (the status line says so), a track run
// drops the file it was writing, and the check saves nothing.

#include <QMainWindow>

#include <optional>

#include "daviderez/core/site_conversion.h"
#include "daviderez/gui/conversion_lock.h"
#include "daviderez/gui/shared_value.h"
#include "daviderez/gui/worker_run.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;
class QTabWidget;

namespace daviderez {

class ColourComboBox;
class GpsOverlayPage;
class CheckWindow;

class ConverterWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit ConverterWindow(QWidget* parent = nullptr);
  ~ConverterWindow() override;

  // The window "check source file" shows; it must outlive this window. Its
  // runs take the conversion lock too.
  void SetCheckWindow(CheckWindow* check_window);

  // The cell-site list's path as chosen (the default "./trace_dozo221.log").
  const QString& source_path() const { return source_path_; }
  const QString& target_path() const { return target_path_; }

  ConversionLock& conversion_lock() { return lock_; }
  // True from the start of a cell-site run until its result is shown.
  bool running() const { return site_run_.running(); }

 public slots:
  // Starts a cell-site run and returns; runFinished follows once its
  // result is shown.
  void onMakeOverlayClicked();
  void onIntegrityCheckClicked();
  void onSelectSourceClicked();
  void onSelectTargetClicked();

 signals:
  void sourcePathChanged();
  // A cell-site run has ended and its result is shown.
  void runFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowSiteRunResult(const SiteConversionResult& result);
  // The status line after a run that converted sites.
  void ShowSiteSummary(const SiteConversionResult& result);
  // A run of this window's pages or of the check window goes on.
  bool RunUnderWay() const;
  // Closes the window if a close waits for the last run to end.
  void CloseIfPending();
  // At each show that is no restore: the default paths, mode and colour,
  // and the second page's start-up state.
  void ApplyStartupState();
  // The first page and its groups, each with its controls and their wiring.
  QWidget* BuildCellSitePage();
  QGroupBox* BuildFilesGroup(QWidget* page);
  QGroupBox* BuildOptionsGroup(QWidget* page);
  QLayout* BuildRunButtons(QWidget* page);
  // Runs the shared file dialog: the file chosen, or none when cancelled.
  std::optional<QString> ChooseFile();
  void onConversionBusyChanged(bool busy);

  ConversionLock lock_;
  CheckWindow* check_window_ = nullptr;
  QString source_path_;
  QString target_path_;
  // The target as a cell-site run under way asks for it.
  SharedValue<std::string> run_target_;
  bool centred_ = false;
  bool close_pending_ = false;

  QTabWidget* pages_;
  GpsOverlayPage* gps_page_;
  QFileDialog* file_dialog_ = nullptr;
  QLabel* source_label_;
  QLabel* target_label_;
  QPushButton* select_source_button_;
  QPushButton* select_target_button_;
  QComboBox* mode_list_;
  QCheckBox* with_id_box_;
  ColourComboBox* marker_colour_list_;
  QLabel* status_label_;
  QPushButton* make_overlay_button_;
  QPushButton* check_button_;

  // Last: its job uses the members above.
  WorkerRun site_run_{this};
};

}  // namespace daviderez
