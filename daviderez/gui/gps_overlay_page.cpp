#include "daviderez/gui/gps_overlay_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "common/core/decimal_separator.h"
#include "common/qt/control_enabled.h"
#include "daviderez/core/colour_classes.h"
#include "daviderez/gui/colour_popup.h"
#include "daviderez/gui/colour_swatch.h"
#include "daviderez/gui/coverage_window.h"
#include "daviderez/picture/coverage_picture.h"
#include "daviderez/picture/report_pictures.h"

namespace daviderez {
namespace {

// Leftover files named in the warning after a run.
constexpr int kLeftoversNamed = 10;

QSpinBox* SpinBox(const char* name, int minimum, int maximum, int value) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  box->setRange(minimum, maximum);
  box->setValue(value);
  return box;
}

QCheckBox* ActivateBox(const char* name) {
  auto* box = new QCheckBox(QStringLiteral("activate"));
  box->setObjectName(name);
  return box;
}

QGroupBox* Group(const char* caption, QWidget* first, QWidget* second = nullptr) {
  auto* group = new QGroupBox(QString::fromLatin1(caption));
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(first);
  if (second != nullptr) layout->addWidget(second);
  return group;
}

// A run's settings source: the controls' state the page last handed over.
class SharedTrackSettings : public TrackSettingsSource {
 public:
  explicit SharedTrackSettings(const SharedValue<TrackRecordSettings>& shared) : shared_(shared) {}
  const TrackRecordSettings& CurrentSettings() override {
    taken_ = shared_.Get();
    return taken_;
  }

 private:
  const SharedValue<TrackRecordSettings>& shared_;
  TrackRecordSettings taken_;
};

}  // namespace

GpsOverlayPage::GpsOverlayPage(ConversionLock& lock, QWidget* parent)
    : QWidget(parent), lock_(lock) {
  // Borders, swatches and scheme.
  auto* borders = new QGroupBox(QStringLiteral(" select borders between colors "));
  auto* grid = new QGridLayout(borders);
  pm_colors_ = new ColourPopup(this);
  for (int k = 0; k < 7; ++k) {
    swatches_[k] = new ColourSwatch;
    swatches_[k]->setObjectName(QStringLiteral("lb_cl%1").arg(k + 1));
    grid->addWidget(swatches_[k], 0, 2 * k, Qt::AlignCenter);
    connect(swatches_[k], &ColourSwatch::colourMenuRequested, this,
            [this](ColourSwatch* swatch, const QPoint& where) {
              menu_swatch_ = swatch;
              pm_colors_->popup(where);
            });
  }
  for (int k = 0; k < 6; ++k) {
    bars_[k] = new QSlider(Qt::Vertical);
    bars_[k]->setObjectName(QStringLiteral("tb%1").arg(k + 1));
    bars_[k]->setInvertedAppearance(true);  // the minimum at the top
    bars_[k]->setSingleStep(1);
    bars_[k]->setPageStep(1);
    bars_[k]->setRange(0, 10);
    bars_[k]->setMinimumHeight(120);
    grid->addWidget(bars_[k], 1, 2 * k + 1, Qt::AlignHCenter);
    bar_labels_[k] = new QLabel(QStringLiteral("..."));
    bar_labels_[k]->setObjectName(QStringLiteral("lb_tb%1").arg(k + 1));
    grid->addWidget(bar_labels_[k], 2, 2 * k + 1, Qt::AlignHCenter);
  }
  cb_colsetselect_ = new QComboBox;
  cb_colsetselect_->setObjectName("cb_colsetselect");
  cb_colsetselect_->setEditable(false);
  auto* scheme_row = new QHBoxLayout;
  scheme_row->addWidget(new QLabel(QStringLiteral("select scheme:")));
  scheme_row->addWidget(cb_colsetselect_, 1);
  grid->addLayout(scheme_row, 3, 0, 1, 13);

  // Data source.
  rb_userxl_ = new QRadioButton(QStringLiteral("RxLev"));
  rb_userxl_->setObjectName("rb_userxl");
  rb_userxl_->setChecked(true);
  rb_userxq_ = new QRadioButton(QStringLiteral("RxQual"));
  rb_userxq_->setObjectName("rb_userxq");
  rb_useta_ = new QRadioButton(QStringLiteral("TAdv"));
  rb_useta_->setObjectName("rb_useta");
  rb_useta_->setEnabled(false);
  auto* source = new QGroupBox(QStringLiteral(" data source "));
  auto* source_layout = new QVBoxLayout(source);
  source_layout->addWidget(rb_userxl_);
  source_layout->addWidget(rb_userxq_);
  source_layout->addWidget(rb_useta_);

  // Hysteresis, filters, sizes, status, button.
  cb_hysteresis_ = ActivateBox("cb_hysteresis");
  se_hysteresis_ = SpinBox("se_hysteresis", 0, 10, 3);
  cb_posfilter_ = ActivateBox("cb_posfilter");
  se_filter_ = SpinBox("se_filter", 0, 50, 18);
  cb_mncfilter_ = ActivateBox("cb_mncfilter");
  cb_netfilter_ = new QComboBox;
  cb_netfilter_->setObjectName("cb_netfilter");
  cb_netfilter_->setEditable(true);
  cb_netfilter_->addItems({"26201", "26202", "26203", "26207"});
  cb_netfilter_->setCurrentIndex(-1);
  se_dotsize_ = SpinBox("se_dotsize", 1, 40, 16);
  se_maxpointsinovl_ = SpinBox("se_maxpointsinovl", 0, 9999, 500);
  lb_numobjs_ = new QLabel(QStringLiteral("xxxx / x"));
  lb_numobjs_->setObjectName("lb_numobjs");
  bt_startgps2ovl_ = new QPushButton(QStringLiteral("convert..."));
  bt_startgps2ovl_->setObjectName("bt_startgps2ovl");
  bt_showpicture_ = new QPushButton(QStringLiteral("show picture"));
  bt_showpicture_->setObjectName("bt_showpicture");
  bt_showpicture_->setEnabled(false);
  bt_report_ = new QPushButton(QStringLiteral("report"));
  bt_report_->setObjectName("bt_report");
  bt_report_->setEnabled(false);
  bt_export_ = new QPushButton(QStringLiteral("export..."));
  bt_export_->setObjectName("bt_export");
  bt_export_->setToolTip(QStringLiteral("write the run's points as a GeoPackage beside the log, "
                                        "coloured by class in QGIS"));
  bt_export_->setEnabled(false);

  auto* settings = new QVBoxLayout;
  settings->addWidget(source);
  settings->addWidget(Group(" hysteresis ", cb_hysteresis_, se_hysteresis_));
  settings->addWidget(Group(" pos. filter ", cb_posfilter_, se_filter_));
  settings->addWidget(Group(" netw. filter ", cb_mncfilter_, cb_netfilter_));
  auto* sizes = new QHBoxLayout;
  sizes->addWidget(Group(" symbol size ", se_dotsize_));
  sizes->addWidget(Group(" max ovl size ", se_maxpointsinovl_));
  settings->addLayout(sizes);
  settings->addWidget(Group(" status ", lb_numobjs_));
  settings->addWidget(bt_startgps2ovl_);
  auto* after_run = new QHBoxLayout;
  after_run->addWidget(bt_showpicture_);
  after_run->addWidget(bt_report_);
  after_run->addWidget(bt_export_);
  settings->addLayout(after_run);
  settings->addStretch(1);

  auto* page = new QHBoxLayout(this);
  page->addWidget(borders, 1);
  page->addLayout(settings);

  for (QSlider* bar : bars_) connect(bar, &QSlider::valueChanged, this, [this] { onBorderBarMoved(); });
  connect(cb_colsetselect_, &QComboBox::currentIndexChanged, this, [this] { onColourSetChanged(); });
  for (QRadioButton* button : {rb_userxl_, rb_userxq_, rb_useta_})
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) onDataSourceClicked();
    });
  connect(pm_colors_, &ColourPopup::colourChosen, this, [this](int code) {
    if (menu_swatch_ != nullptr) menu_swatch_->SetCode(code);
  });
  for (QCheckBox* box : {cb_hysteresis_, cb_posfilter_, cb_mncfilter_})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateInputsEnabled(); });
  connect(cb_netfilter_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { network_code_ = text.trimmed().toLatin1().toStdString(); });
  connect(bt_startgps2ovl_, &QPushButton::clicked, this, [this] { onStartGpsToOverlayClicked(); });
  connect(bt_showpicture_, &QPushButton::clicked, this, [this] { onShowPictureClicked(); });
  connect(bt_report_, &QPushButton::clicked, this, [this] { onReportClicked(); });
  connect(bt_export_, &QPushButton::clicked, this, [this] { onExportClicked(); });
  connect(&lock_, &ConversionLock::busyChanged, bt_startgps2ovl_,
          [this](bool busy) { bt_startgps2ovl_->setEnabled(!busy); });
  bt_startgps2ovl_->setEnabled(!lock_.busy());
}

void GpsOverlayPage::ApplyStartupState() {
  startup_applied_ = true;
  {
    QSignalBlocker quiet(cb_colsetselect_);
    cb_colsetselect_->clear();
    for (const ColourScheme& scheme : BuiltInSchemes())
      cb_colsetselect_->addItem(QString::fromLatin1(scheme.name.data(), scheme.name.size()));
    cb_colsetselect_->setCurrentIndex(0);
  }
  onColourSetChanged();
  onDataSourceClicked();
  UpdateInputsEnabled();
}

void GpsOverlayPage::showEvent(QShowEvent* event) {
  if (!startup_applied_) ApplyStartupState();
  QWidget::showEvent(event);
}

DataSource GpsOverlayPage::CurrentDataSource() const {
  if (rb_userxq_->isChecked()) return DataSource::kRxQual;
  if (rb_useta_->isChecked()) return DataSource::kTimingAdvance;
  return DataSource::kRxLev;
}

// Keeps B1 >= ... >= B6: a bar below its right neighbour is raised to it,
// with the bars' own signals held back while they are moved into order.
void GpsOverlayPage::onBorderBarMoved() {
  Borders wanted;
  for (int k = 0; k < 6; ++k) wanted[k] = bars_[k]->value();
  const Borders ordered = OrderedBorders(wanted, BorderRange{bars_[0]->minimum(), bars_[0]->maximum()});
  for (int k = 0; k < 6; ++k) {
    const QSignalBlocker blocker(bars_[k]);
    bars_[k]->setValue(ordered[k]);
  }
  const DataSource source = rb_userxl_->isChecked() ? DataSource::kRxLev : DataSource::kRxQual;
  for (int k = 0; k < 6; ++k)
    bar_labels_[k]->setText(QString::fromStdString(BorderLabelText(bars_[k]->value(), source)));
}

void GpsOverlayPage::onColourSetChanged() {
  int index = cb_colsetselect_->currentIndex();
  if (index < 0 || index >= static_cast<int>(BuiltInSchemes().size())) return;
  const ColourScheme& scheme = BuiltInSchemes()[index];
  const Borders& borders = SchemeBorders(scheme, CurrentDataSource());
  for (int k = 5; k >= 0; --k) bars_[k]->setValue(borders[k]);
  for (int k = 0; k < 7; ++k) swatches_[k]->SetCode(scheme.class_colours[k]);
}

void GpsOverlayPage::onDataSourceClicked() {
  const BorderRange range = BorderRangeOf(CurrentDataSource());
  for (QSlider* bar : bars_) {
    // 1000 lies above the maximum of every source, so that setting the
    // minimum next never finds it above the maximum (which would move the
    // maximum too), whichever source the bars come from.
    bar->setMaximum(1000);
    bar->setMinimum(range.minimum);
    bar->setMaximum(range.maximum);
  }
  onColourSetChanged();
}

void GpsOverlayPage::UpdateInputsEnabled() {
  common::SetControlEnabled(se_hysteresis_, cb_hysteresis_->isChecked());
  common::SetControlEnabled(se_filter_, cb_posfilter_->isChecked());
  common::SetControlEnabled(cb_netfilter_, cb_mncfilter_->isChecked());
}

TrackRecordSettings GpsOverlayPage::CurrentSettings() const {
  TrackRecordSettings s;
  s.position_filter = cb_posfilter_->isChecked();
  s.network_filter = cb_mncfilter_->isChecked();
  s.network_code = network_code_;
  s.data_source = CurrentDataSource();
  for (int k = 0; k < 6; ++k) s.borders[k] = bars_[k]->value();
  for (int k = 0; k < 7; ++k) s.class_colours[k] = swatches_[k]->code();
  s.hysteresis = cb_hysteresis_->isChecked();
  s.symbol_size = se_dotsize_->value();
  return s;
}

void GpsOverlayPage::ShowStatus(const TrackProgress& progress) {
  lb_numobjs_->setText(QString::fromStdString(TrackStatusText(progress.total, progress.file_number)));
}

void GpsOverlayPage::ShowNoInput(const std::string& log_path) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kNoInputCaption.data(), kNoInputCaption.size()),
                  QString::fromLatin1(kNoInputMessage.data(), kNoInputMessage.size()), QMessageBox::Ok,
                  this);
  box.setInformativeText(QStringLiteral("Looked for: ") +
                         QFile::decodeName(NoInputPlace(log_path).c_str()));
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

void GpsOverlayPage::WarnOfLeftoverFiles(const TrackRunResult& result) {
  const std::vector<std::string> leftovers =
      LeftoverNumberedFiles(result.file_prefix, result.progress.file_number);
  if (leftovers.empty()) return;
  QStringList names;
  for (const std::string& path : leftovers) {
    if (names.size() == kLeftoversNamed) {
      names << QStringLiteral("... and %1 more").arg(leftovers.size() - kLeftoversNamed);
      break;
    }
    names << QFileInfo(QFile::decodeName(path.c_str())).fileName();
  }
  QMessageBox::warning(this, QApplication::applicationDisplayName(),
                       QStringLiteral("Left by an earlier run, not written now:\n") + names.join('\n'));
}

void GpsOverlayPage::onStartGpsToOverlayClicked() {
  if (run_.running() || !lock_.TryAcquire()) return;
  bt_showpicture_->setEnabled(false);
  bt_report_->setEnabled(false);
  bt_export_->setEnabled(false);
  lb_numobjs_->setToolTip({});
  last_points_.reset();
  last_scheme_index_ = std::max(0, cb_colsetselect_->currentIndex());
  TrackRunSettings run;
  run.max_symbols_per_file = se_maxpointsinovl_->value();
  run.hysteresis_length = se_hysteresis_->value();
  run.distance_threshold_m = se_filter_->value();
  run.hysteresis_changes = hysteresis_changes_;
  run_settings_.Set(CurrentSettings());

  run_.Start(
      [this, run] {
        RunOutput output{{}, std::make_unique<CoveragePoints>()};
        SharedTrackSettings settings(run_settings_);
        TrackRunHooks hooks;
        hooks.progress = [this](const TrackProgress& progress) {
          // The controls are read here, on the page's thread, and reach
          // the run at its next record.
          run_.PostLatest([this, progress] {
            ShowStatus(progress);
            run_settings_.Set(CurrentSettings());
          });
        };
        hooks.on_dot = [&](const TrackDot& dot) {
          output.points->Add(dot.record.lon_text, dot.record.lat_text, dot.colour_class, dot.colour_code);
        };
        hooks.stop_requested = [this] { return run_.stop_requested(); };
        output.result = MakeTrackOverlay(run, settings, hooks);
        return output;
      },
      [this, run](RunOutput output) {
        ShowRunResult(run, output);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowRunResult(const TrackRunSettings& run, RunOutput& output) {
  const TrackRunResult& result = output.result;
  hysteresis_changes_ = result.hysteresis_changes;
  switch (result.outcome) {
    case TrackRunResult::Outcome::kNoInput:
      ShowNoInput(run.log_path);
      break;
    case TrackRunResult::Outcome::kFailed:
      if (result.progress.file_number > 0) ShowStatus(result.progress);
      QMessageBox::critical(this, QApplication::applicationDisplayName(),
                            QString::fromLocal8Bit(result.status.message()));
      break;
    case TrackRunResult::Outcome::kStopped:
      lb_numobjs_->setText(QStringLiteral("stopped: %1 files complete").arg(result.progress.file_number - 1));
      break;
    case TrackRunResult::Outcome::kConverted:
      ShowStatus(result.progress);
      last_points_ = std::move(output.points);
      last_run_ = {run.log_path, result.file_prefix, result.progress.file_number, run,
                   CurrentSettings()};
      bt_showpicture_->setEnabled(true);
      bt_report_->setEnabled(true);
      bt_export_->setEnabled(true);
      WarnOfLeftoverFiles(result);
      break;
  }
}

void GpsOverlayPage::onShowPictureClicked() {
  if (!last_points_) return;
  QImage picture;
  common::Status drawn = DrawCoveragePicture(*last_points_, last_run_, PictureSize{}, picture);
  if (!drawn.ok()) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          QString::fromLocal8Bit(drawn.message()));
    return;
  }
  if (coverage_window_ == nullptr) coverage_window_ = new CoverageWindow(this);
  coverage_window_->ShowPicture(picture);
}

void GpsOverlayPage::onReportClicked() {
  if (!last_points_ || run_.running() || !lock_.TryAcquire()) return;
  DriveReportSettings settings;
  settings.run = last_run_.run;  // with the counter that run started from
  settings.record = last_run_.record;
  const DataSource other = settings.record.data_source == DataSource::kRxQual
                               ? DataSource::kRxLev
                               : DataSource::kRxQual;
  settings.other_borders = SchemeBorders(BuiltInSchemes()[last_scheme_index_], other);
  settings.decimal_point = common::SystemDecimalSeparator();
  bt_report_->setEnabled(false);
  struct ReportOutput {
    DriveReportResult result;
    std::string saved_path;
  };
  run_.Start(
      [this, settings] {
        ReportOutput output;
        DriveReportHooks hooks;
        // The report writes no overlay: its progress is the log's lines read.
        hooks.progress = [this, lines = qint64{0}](const TrackProgress&) mutable {
          ++lines;
          run_.PostLatest([this, lines] {
            lb_numobjs_->setText(QStringLiteral("report: %1 log lines read").arg(lines));
          });
        };
        CoverageReportPainter painter;
        output.result = WriteDriveReport(settings, "", hooks, &painter);
        output.saved_path = output.result.saved_path;
        return output;
      },
      [this, log_path = settings.run.log_path](ReportOutput output) {
        ShowReportResult(output.result, output.saved_path, log_path);
        bt_report_->setEnabled(true);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowReportResult(const DriveReportResult& result,
                                      const std::string& saved_path, const std::string& log_path) {
  switch (result.run.outcome) {
    case TrackRunResult::Outcome::kConverted: {
      const QString path = QFile::decodeName(saved_path.c_str());
      lb_numobjs_->setText(QStringLiteral("report: ") + QFileInfo(path).fileName());
      lb_numobjs_->setToolTip(QFileInfo(path).absoluteFilePath());
      break;
    }
    case TrackRunResult::Outcome::kNoInput:
      ShowNoInput(log_path);
      break;
    case TrackRunResult::Outcome::kFailed:
    case TrackRunResult::Outcome::kStopped:
      QMessageBox::critical(this, QApplication::applicationDisplayName(),
                            QString::fromLocal8Bit(result.run.status.message()));
      break;
  }
}

void GpsOverlayPage::onExportClicked() {
  if (!last_points_ || run_.running() || !lock_.TryAcquire()) return;
  const TrackRunSettings run = last_run_.run;  // with the counter that run started from
  const TrackRecordSettings record = last_run_.record;
  const std::string path = ExportBesideLog(run.log_path, MapFormat::kGpkg);
  bt_export_->setEnabled(false);
  run_.Start(
      [this, run, record, path] {
        return WriteDriveExport(run, record, MapFormat::kGpkg, path,
                                [this] { return run_.stop_requested(); });
      },
      [this, run, path](DriveExportResult result) {
        ShowExportResult(result, path, run.log_path);
        bt_export_->setEnabled(true);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowExportResult(const DriveExportResult& result, const std::string& path,
                                      const std::string& log_path) {
  if (result.run.outcome == TrackRunResult::Outcome::kNoInput) {
    ShowNoInput(log_path);
    return;
  }
  if (result.run.outcome == TrackRunResult::Outcome::kStopped && result.status.ok()) return;
  if (!result.status.ok()) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          QString::fromLocal8Bit(result.status.message()));
    return;
  }
  const QString name = QFile::decodeName(path.c_str());
  lb_numobjs_->setText(QStringLiteral("export: ") + QFileInfo(name).fileName());
  lb_numobjs_->setToolTip(QFileInfo(name).absoluteFilePath());
}

}  // namespace daviderez
