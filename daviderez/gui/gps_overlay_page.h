#pragma once
// The converter's second page, "GPS -> Overlay": borders, colours, scheme,
// data source, hysteresis and the two record filters of the track
// conversion, and its "convert..." button, which turns ./trace_covsm.log
// into numbered overlay files (track_conversion.h).
//
// The controls carry their names as object names (tb1..tb6, lb_tb1..lb_tb6,
// lb_cl1..lb_cl7, cb_colsetselect, rb_userxl, rb_userxq, rb_useta,
// cb_hysteresis, se_hysteresis, cb_posfilter, se_filter, cb_mncfilter,
// cb_netfilter, se_dotsize, se_maxpointsinovl, lb_numobjs, bt_startgps2ovl,
// pm_colors). A run goes on on a worker thread (worker_run.h) while the
// page stays live: the "convert..." button is disabled and the status shows
// the progress. The run takes the symbol limit, the hysteresis length and
// the filter distance when it starts. The borders, colours, data source,
// filter and hysteresis switches and the symbol size it takes then too, as
// one TrackRecordSettings read from the controls; when the user changes one
// of them during the run, the page reads them again once the change has
// been handled and hands them over, and the run applies them from its next
// record, so changes made during a run take effect within moments.
//
// A run asked to stop (StopRun) ends at its next record: the overlay file
// being written is dropped, one of its name on disk stays as it was, and
// the status tells how many files are complete.
//
// After a run that converted, "show picture" (bt_showpicture) draws the
// dots it wrote as a coverage picture in a window of its own
// (coverage_window.h); its legend shows the settings as they stood at the
// end of the run.

#include <QWidget>

#include <array>
#include <memory>

#include "daviderez/core/coverage_points.h"
#include "daviderez/core/coverage_summary.h"
#include "daviderez/core/drive_report.h"
#include "daviderez/ogr/drive_export.h"
#include "daviderez/core/track_conversion.h"
#include "daviderez/gui/conversion_lock.h"
#include "daviderez/gui/shared_value.h"
#include "daviderez/gui/worker_run.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace daviderez {

class ColourPopup;
class CoverageWindow;
class ColourSwatch;

class GpsOverlayPage : public QWidget {
  Q_OBJECT

 public:
  // `lock` is shared with the first page and the check window and must
  // outlive the page.
  GpsOverlayPage(ConversionLock& lock, QWidget* parent = nullptr);

  // The start-up sequence: fills the scheme list and chooses its first
  // entry, applies it, applies the checked data source, and enables the
  // number inputs after their "activate" boxes. Runs by itself when the page
  // is first shown, unless it was called before.
  void ApplyStartupState();

  // The "convert..." handler: starts a whole track run on a worker thread
  // and returns; runFinished follows once the page has shown its result.
  // Does nothing while a conversion holds the lock.
  void onStartGpsToOverlayClicked();
  // True from the start of a run until its result is shown.
  bool running() const { return run_.running(); }
  // Asks a run under way to stop at its next record; does not wait for it.
  void StopRun() { run_.RequestStop(); }

  // The "show picture" handler: draws the last run's coverage picture and
  // shows it. Does nothing before a run has converted.
  void onShowPictureClicked();
  // Writes the drive-test report of the last run that converted beside its
  // log, on the worker, and names the page written in the status line.
  void onReportClicked();
  // The "export..." handler: writes the GeoPackage of the last run that
  // converted beside its log ("<log>.gpkg", styled by class for QGIS), on
  // the worker, and names the file written in the status line.
  void onExportClicked();
  // The window of the last picture shown; none before the first.
  CoverageWindow* coverage_window() const { return coverage_window_; }

 signals:
  void runFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The groups of the page, each with its controls, and the wiring.
  QGroupBox* BuildBordersGroup();
  QGroupBox* BuildDataSourceGroup();
  QLayout* BuildSettingsColumn();
  QLayout* BuildAfterRunButtons();
  void ConnectControls();
  void ConnectRecordControls();

  // What a run takes when it starts, and what it reads per record, as the
  // controls stand.
  TrackRunSettings ReadRunSettings() const;
  TrackRecordSettings ReadRecordSettings() const;
  // The checked data source button's source.
  DataSource CurrentDataSource() const;
  // During a run: queues one handover of ReadRecordSettings to it.
  void onRecordControlChanged();
  void onBorderBarMoved();
  void onColourSetChanged();
  void onDataSourceClicked();
  void UpdateInputsEnabled();
  void ShowStatus(const TrackProgress& progress);
  // The dots of a run, and how it ended.
  struct RunOutput {
    TrackRunResult result;
    std::unique_ptr<CoveragePoints> points;
  };
  void ShowRunResult(const TrackRunSettings& run, RunOutput& output);
  // The no-input message box, naming the log looked for.
  void ShowNoInput(const std::string& log_path);
  void ShowReportResult(const DriveReportResult& result, const std::string& saved_path,
                        const std::string& log_path);
  void ShowExportResult(const DriveExportResult& result, const std::string& path,
                        const std::string& log_path);
  // Names the numbered files of the run's name above those it wrote, which
  // an earlier run left beside them.
  void WarnOfLeftoverFiles(const TrackRunResult& result);

  ConversionLock& lock_;
  // The converter-wide change counter of the hysteresis: it outlives runs.
  int hysteresis_changes_ = 0;
  bool startup_applied_ = false;
  bool record_handover_queued_ = false;
  std::string network_code_;
  // The per-record settings a run under way reads.
  SharedValue<TrackRecordSettings> run_settings_;

  std::array<QSlider*, 6> bars_{};
  std::array<QLabel*, 6> bar_labels_{};
  std::array<ColourSwatch*, 7> swatches_{};
  ColourPopup* colour_menu_ = nullptr;
  ColourSwatch* menu_swatch_ = nullptr;
  QComboBox* scheme_list_ = nullptr;
  QRadioButton* rxlev_button_ = nullptr;
  QRadioButton* rxqual_button_ = nullptr;
  QRadioButton* timing_advance_button_ = nullptr;
  QCheckBox* hysteresis_box_ = nullptr;
  QSpinBox* hysteresis_length_box_ = nullptr;
  QCheckBox* position_filter_box_ = nullptr;
  QSpinBox* filter_distance_box_ = nullptr;
  QCheckBox* network_filter_box_ = nullptr;
  QComboBox* network_code_list_ = nullptr;
  QSpinBox* symbol_size_box_ = nullptr;
  QSpinBox* max_symbols_box_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPushButton* convert_button_ = nullptr;
  QPushButton* show_picture_button_ = nullptr;
  QPushButton* report_button_ = nullptr;
  QPushButton* export_button_ = nullptr;

  // The dots of the last run that converted, and what it was.
  std::unique_ptr<CoveragePoints> last_points_;
  TrackRunSummary last_run_;
  // The scheme chosen for the last run: the report colours the other value
  // with its borders.
  int last_scheme_index_ = 0;
  CoverageWindow* coverage_window_ = nullptr;

  // Last: its job uses the members above.
  WorkerRun run_{this};
};

}  // namespace daviderez
