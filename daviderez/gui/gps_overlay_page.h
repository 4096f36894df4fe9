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
// pm_colors). A run reads the borders, colours, data source, filter and
// hysteresis switches and the symbol size at every record, so changes made
// during a run apply from the next record.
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
#include "daviderez/core/track_conversion.h"
#include "daviderez/gui/conversion_lock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;

namespace daviderez {

class ColourPopup;
class CoverageWindow;
class ColourSwatch;

class GpsOverlayPage : public QWidget, private TrackSettingsSource {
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

  // The "convert..." handler: one whole track run, handling window events
  // every few milliseconds meanwhile. Does nothing while a conversion holds
  // the lock.
  void bt_startgps2ovlClick();

  // The "show picture" handler: draws the last run's coverage picture and
  // shows it. Does nothing before a run has converted.
  void bt_showpictureClick();
  // The window of the last picture shown; none before the first.
  CoverageWindow* coverage_window() const { return coverage_window_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const TrackRecordSettings& CurrentSettings() override;
  DataSource CurrentDataSource() const;
  void tbChange();
  void cb_colsetselectChange();
  void datasourceClick();
  void UpdateInputsEnabled();
  void ShowStatus(const TrackProgress& progress);
  void ShowNoInput();
  // Names the numbered files of the run's name above those it wrote, which
  // an earlier run left beside them.
  void WarnOfLeftoverFiles(const TrackRunResult& result);

  ConversionLock& lock_;
  // The converter-wide change counter of the hysteresis: it outlives runs.
  int hysteresis_changes_ = 0;
  bool startup_applied_ = false;
  bool running_ = false;
  TrackRecordSettings record_settings_;
  std::string network_code_;

  std::array<QSlider*, 6> bars_{};
  std::array<QLabel*, 6> bar_labels_{};
  std::array<ColourSwatch*, 7> swatches_{};
  ColourPopup* pm_colors_ = nullptr;
  ColourSwatch* menu_swatch_ = nullptr;
  QComboBox* cb_colsetselect_ = nullptr;
  QRadioButton* rb_userxl_ = nullptr;
  QRadioButton* rb_userxq_ = nullptr;
  QRadioButton* rb_useta_ = nullptr;
  QCheckBox* cb_hysteresis_ = nullptr;
  QSpinBox* se_hysteresis_ = nullptr;
  QCheckBox* cb_posfilter_ = nullptr;
  QSpinBox* se_filter_ = nullptr;
  QCheckBox* cb_mncfilter_ = nullptr;
  QComboBox* cb_netfilter_ = nullptr;
  QSpinBox* se_dotsize_ = nullptr;
  QSpinBox* se_maxpointsinovl_ = nullptr;
  QLabel* lb_numobjs_ = nullptr;
  QPushButton* bt_startgps2ovl_ = nullptr;
  QPushButton* bt_showpicture_ = nullptr;

  // The dots of the last run that converted, and what it was.
  std::unique_ptr<CoveragePoints> last_points_;
  TrackRunSummary last_run_;
  CoverageWindow* coverage_window_ = nullptr;
};

}  // namespace daviderez
