/*
 * Lets the user set up how a GPS track log becomes a coloured overlay, and runs the conversion,
 * the report and the export. The controls are read into two sets of settings: one fixed when a run
 * starts, the other handed over again whenever a control changes during the run. Each job takes
 * the shared lock, works on copies or on the handed-over settings, and gives its result to a
 * second function that updates the page and releases the lock. A successful conversion leaves its
 * points and settings behind, and the picture, report and export need them.
 */
#include "daviderez/gui/gps_overlay_page.h"

#include <QAbstractButton>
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
#include <initializer_list>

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

// The range has to be set before the value: a new spin box ends at 99, so a start value of 500
// would be cut to 99 if it were set first. The box gets its parent from the layout it is added to
// later.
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

QPushButton* Button(const char* text, const char* name) {
  auto* button = new QPushButton(QString::fromLatin1(text));
  button->setObjectName(name);
  return button;
}

// A border bar, its minimum at the top.
QSlider* BorderBar(int number) {
  auto* bar = new QSlider(Qt::Vertical);
  bar->setObjectName(QStringLiteral("tb%1").arg(number));
  bar->setInvertedAppearance(true);
  bar->setSingleStep(1);
  bar->setPageStep(1);
  // A placeholder range; onDataSourceClicked() replaces it with that of the chosen data source.
  bar->setRange(0, 10);
  bar->setMinimumHeight(120);
  return bar;
}

// The networks offered; any other code may be typed.
QComboBox* NetworkCodeList() {
  auto* list = new QComboBox;
  list->setObjectName("cb_netfilter");
  list->setEditable(true);
  list->addItems({"26201", "26202", "26203", "26207"});
  // Adding items to an empty list selects the first one, so the selection is taken back and the
  // field starts out blank.
  list->setCurrentIndex(-1);
  return list;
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
  // Keeps only a reference, so the shared value must outlive this object; here it is a member of
  // the page.
  explicit SharedTrackSettings(const SharedValue<TrackRecordSettings>& shared) : shared_(shared) {}
  const TrackRecordSettings& CurrentSettings() override {
    // The state is copied into taken_ and a reference to the copy is returned, so a handover by
    // the page cannot change settings the caller is still reading. The reference shows new values
    // after the next call.
    taken_ = shared_.Get();
    return taken_;
  }

 private:
  const SharedValue<TrackRecordSettings>& shared_;
  TrackRecordSettings taken_;
};

}  // namespace

// The widgets must all exist before ConnectControls() runs, as it connects members that the two
// build methods fill. Values set while building therefore reach none of the page's handlers.
GpsOverlayPage::GpsOverlayPage(ConversionLock& lock, QWidget* parent)
    : QWidget(parent), lock_(lock) {
  colour_menu_ = new ColourPopup(this);
  QGroupBox* borders = BuildBordersGroup();
  QLayout* settings = BuildSettingsColumn();
  auto* page = new QHBoxLayout(this);
  page->addWidget(borders, 1);
  page->addLayout(settings);
  ConnectControls();
  ConnectRecordControls();
  // busyChanged tells only of later changes, so the lock's present state is read once here.
  convert_button_->setEnabled(!lock_.busy());
}

QGroupBox* GpsOverlayPage::BuildBordersGroup() {
  auto* borders = new QGroupBox(QStringLiteral(" select borders between colors "));
  auto* grid = new QGridLayout(borders);
  // Swatches take the even columns 0 to 12 and bars the odd columns 1 to 11, so bar k stands
  // between the two colours it separates: bar 0 in column 1 lies between swatch 0 in column 0 and
  // swatch 1 in column 2.
  for (int k = 0; k < 7; ++k) {
    swatches_[k] = new ColourSwatch;
    swatches_[k]->setObjectName(QStringLiteral("lb_cl%1").arg(k + 1));
    grid->addWidget(swatches_[k], 0, 2 * k, Qt::AlignCenter);
  }
  for (int k = 0; k < 6; ++k) {
    bars_[k] = BorderBar(k + 1);
    grid->addWidget(bars_[k], 1, 2 * k + 1, Qt::AlignHCenter);
    bar_labels_[k] = new QLabel(QStringLiteral("..."));
    bar_labels_[k]->setObjectName(QStringLiteral("lb_tb%1").arg(k + 1));
    grid->addWidget(bar_labels_[k], 2, 2 * k + 1, Qt::AlignHCenter);
  }
  scheme_list_ = new QComboBox;
  scheme_list_->setObjectName("cb_colsetselect");
  scheme_list_->setEditable(false);
  auto* scheme_row = new QHBoxLayout;
  scheme_row->addWidget(new QLabel(QStringLiteral("select scheme:")));
  scheme_row->addWidget(scheme_list_, 1);
  // Spans all 13 columns, seven swatches and six bars.
  grid->addLayout(scheme_row, 3, 0, 1, 13);
  return borders;
}

QGroupBox* GpsOverlayPage::BuildDataSourceGroup() {
  rxlev_button_ = new QRadioButton(QStringLiteral("RxLev"));
  rxlev_button_->setObjectName("rb_userxl");
  rxlev_button_->setChecked(true);
  rxqual_button_ = new QRadioButton(QStringLiteral("RxQual"));
  rxqual_button_->setObjectName("rb_userxq");
  timing_advance_button_ = new QRadioButton(QStringLiteral("TAdv"));
  timing_advance_button_->setObjectName("rb_useta");
  timing_advance_button_->setEnabled(false);
  auto* source = new QGroupBox(QStringLiteral(" data source "));
  auto* layout = new QVBoxLayout(source);
  // Adding the buttons to this layout makes the group box their common parent, and that is what
  // makes them exclude one another.
  for (QRadioButton* button : {rxlev_button_, rxqual_button_, timing_advance_button_})
    layout->addWidget(button);
  return source;
}

// Creates the controls from top to bottom as they appear. The check boxes only switch their
// neighbouring input on or off; UpdateInputsEnabled() does that at startup and at every toggle.
QLayout* GpsOverlayPage::BuildSettingsColumn() {
  auto* column = new QVBoxLayout;
  column->addWidget(BuildDataSourceGroup());
  hysteresis_box_ = ActivateBox("cb_hysteresis");
  hysteresis_length_box_ = SpinBox("se_hysteresis", 0, 10, 3);
  column->addWidget(Group(" hysteresis ", hysteresis_box_, hysteresis_length_box_));
  position_filter_box_ = ActivateBox("cb_posfilter");
  filter_distance_box_ = SpinBox("se_filter", 0, 50, 18);
  column->addWidget(Group(" pos. filter ", position_filter_box_, filter_distance_box_));
  network_filter_box_ = ActivateBox("cb_mncfilter");
  network_code_list_ = NetworkCodeList();
  column->addWidget(Group(" netw. filter ", network_filter_box_, network_code_list_));
  symbol_size_box_ = SpinBox("se_dotsize", 1, 40, 16);
  max_symbols_box_ = SpinBox("se_maxpointsinovl", 0, 9999, 500);
  auto* sizes = new QHBoxLayout;
  sizes->addWidget(Group(" symbol size ", symbol_size_box_));
  sizes->addWidget(Group(" max ovl size ", max_symbols_box_));
  column->addLayout(sizes);
  status_label_ = new QLabel(QStringLiteral("xxxx / x"));
  status_label_->setObjectName("lb_numobjs");
  column->addWidget(Group(" status ", status_label_));
  convert_button_ = Button("convert...", "bt_startgps2ovl");
  column->addWidget(convert_button_);
  column->addLayout(BuildAfterRunButtons());
  column->addStretch(1);
  return column;
}

QLayout* GpsOverlayPage::BuildAfterRunButtons() {
  show_picture_button_ = Button("show picture", "bt_showpicture");
  report_button_ = Button("report", "bt_report");
  export_button_ = Button("export...", "bt_export");
  export_button_->setToolTip(QStringLiteral("write the run's points as a GeoPackage beside the log, "
                                            "coloured by class in QGIS"));
  auto* row = new QHBoxLayout;
  for (QPushButton* button : {show_picture_button_, report_button_, export_button_}) {
    button->setEnabled(false);  // until a run has converted
    row->addWidget(button);
  }
  return row;
}

void GpsOverlayPage::ConnectControls() {
  for (ColourSwatch* swatch : swatches_)
    connect(swatch, &ColourSwatch::colourMenuRequested, this,
            [this](ColourSwatch* asking, const QPoint& where) {
              // One popup serves all seven swatches, so the one that asked is remembered until a
              // colour is chosen.
              menu_swatch_ = asking;
              colour_menu_->popup(where);
            });
  connect(colour_menu_, &ColourPopup::colourChosen, this, [this](int code) {
    if (menu_swatch_ != nullptr) menu_swatch_->SetCode(code);
  });
  for (QSlider* bar : bars_) connect(bar, &QSlider::valueChanged, this, [this] { onBorderBarMoved(); });
  connect(scheme_list_, &QComboBox::currentIndexChanged, this, [this] { onColourSetChanged(); });
  for (QRadioButton* button : {rxlev_button_, rxqual_button_, timing_advance_button_})
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      // Switching the source toggles two buttons, one off and one on; acting only on the checked
      // one resets the bars once instead of twice.
      if (checked) onDataSourceClicked();
    });
  for (QCheckBox* box : {hysteresis_box_, position_filter_box_, network_filter_box_})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateInputsEnabled(); });
  // Keeps the code ready without surrounding blanks, so " 26201 " is stored as "26201". It follows
  // both typing and picking from the list.
  connect(network_code_list_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { network_code_ = text.trimmed().toLatin1().toStdString(); });
  connect(convert_button_, &QPushButton::clicked, this, [this] { onStartGpsToOverlayClicked(); });
  connect(show_picture_button_, &QPushButton::clicked, this, [this] { onShowPictureClicked(); });
  connect(report_button_, &QPushButton::clicked, this, [this] { onReportClicked(); });
  connect(export_button_, &QPushButton::clicked, this, [this] { onExportClicked(); });
  // Follows the lock rather than this page's own run, so the button is also off while another
  // holder of the lock is busy.
  connect(&lock_, &ConversionLock::busyChanged, convert_button_,
          [this](bool busy) { convert_button_->setEnabled(!busy); });
}

// Connected after the controls' own handlers: a change reaches the run once
// they have all done their part (a scheme moves six bars and seven swatches).
void GpsOverlayPage::ConnectRecordControls() {
  const auto changed = [this] { onRecordControlChanged(); };
  for (QSlider* bar : bars_) connect(bar, &QSlider::valueChanged, this, changed);
  for (ColourSwatch* swatch : swatches_) connect(swatch, &ColourSwatch::codeChanged, this, changed);
  for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
           rxlev_button_, rxqual_button_, timing_advance_button_, hysteresis_box_,
           position_filter_box_, network_filter_box_})
    connect(control, &QAbstractButton::toggled, this, changed);
  connect(network_code_list_, &QComboBox::currentTextChanged, this, changed);
  // The hysteresis length, filter distance and file size are left out on purpose of this list:
  // ReadRunSettings() takes them once at the start, and changing them later does not touch a run
  // under way.
  connect(symbol_size_box_, &QSpinBox::valueChanged, this, changed);
}

void GpsOverlayPage::onRecordControlChanged() {
  // Without a run there is nobody to tell, as the next start reads the controls anyway. With a
  // handover already queued, further changes are covered by it, so a scheme change that fires many
  // signals ends in one handover.
  if (!run_.running() || record_handover_queued_) return;
  // Once the user's action has been handled whole, never halfway through it.
  record_handover_queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the controls are read, so that a later change can queue a new handover.
        record_handover_queued_ = false;
        // The run may have ended between queueing and now, so it is checked again.
        if (run_.running()) run_settings_.Set(ReadRecordSettings());
      },
      Qt::QueuedConnection);
}

void GpsOverlayPage::ApplyStartupState() {
  startup_applied_ = true;
  {
    // Clearing and filling the list would otherwise call onColourSetChanged() while it is only
    // partly filled.
    QSignalBlocker quiet(scheme_list_);
    scheme_list_->clear();
    for (const ColourScheme& scheme : BuiltInSchemes())
      scheme_list_->addItem(QString::fromLatin1(scheme.name.data(), scheme.name.size()));
    scheme_list_->setCurrentIndex(0);
  }
  onColourSetChanged();
  // Sets the real ranges of the bars and then applies the scheme once more, because borders set
  // under the placeholder range of 0 to 10 would have been cut to it.
  onDataSourceClicked();
  UpdateInputsEnabled();
}

void GpsOverlayPage::showEvent(QShowEvent* event) {
  // Done only for the first showing, so hiding and showing the page again keeps what the user has
  // set.
  if (!startup_applied_) ApplyStartupState();
  QWidget::showEvent(event);
}

DataSource GpsOverlayPage::CurrentDataSource() const {
  if (rxqual_button_->isChecked()) return DataSource::kRxQual;
  if (timing_advance_button_->isChecked()) return DataSource::kTimingAdvance;
  // RxLev also serves as the answer when neither of the other buttons is checked.
  return DataSource::kRxLev;
}

// Keeps B1 >= ... >= B6: a bar below its right neighbour is raised to it,
// with the bars' own signals held back while they are moved into order.
void GpsOverlayPage::onBorderBarMoved() {
  Borders wanted;
  for (int k = 0; k < 6; ++k) wanted[k] = bars_[k]->value();
  // The first bar's limits stand for all six, since every bar is given the same range.
  const Borders ordered = OrderedBorders(wanted, BorderRange{bars_[0]->minimum(), bars_[0]->maximum()});
  for (int k = 0; k < 6; ++k) {
    // Without the blocker each setValue() could call this method again. The bar that caused the
    // call has already sent its signal, so a running conversion still hears of the change.
    const QSignalBlocker blocker(bars_[k]);
    bars_[k]->setValue(ordered[k]);
  }
  // All six labels are rewritten, not just one, because ordering may have moved other bars, and
  // the text depends on the data source as well as the value.
  const DataSource source = CurrentDataSource();
  for (int k = 0; k < 6; ++k)
    bar_labels_[k]->setText(QString::fromStdString(BorderLabelText(bars_[k]->value(), source)));
}

void GpsOverlayPage::onColourSetChanged() {
  int index = scheme_list_->currentIndex();
  // The index is -1 when nothing is selected; the bars and swatches then stay as they are.
  if (index < 0 || index >= static_cast<int>(BuiltInSchemes().size())) return;
  const ColourScheme& scheme = BuiltInSchemes()[index];
  const Borders& borders = SchemeBorders(scheme, CurrentDataSource());
  // Goes from right to left because each move calls onBorderBarMoved(), which lifts a bar to its
  // right neighbour. Were B1 set to 20 first while B2 still stood at 50, B1 would be lifted to 50
  // and never set again. Starting with B6, the right neighbour already has its final, not larger
  // value.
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
  // The bars now hold old values cut to the new range, so the scheme's borders for this source
  // replace them. Borders and colours the user had adjusted by hand are lost with that.
  onColourSetChanged();
}

void GpsOverlayPage::UpdateInputsEnabled() {
  common::SetControlEnabled(hysteresis_length_box_, hysteresis_box_->isChecked());
  common::SetControlEnabled(filter_distance_box_, position_filter_box_->isChecked());
  common::SetControlEnabled(network_code_list_, network_filter_box_->isChecked());
}

// Collects what stays fixed for a whole run. The numbers are read even when their inputs are
// disabled; whether hysteresis and filter are switched on travels separately in the record
// settings.
TrackRunSettings GpsOverlayPage::ReadRunSettings() const {
  TrackRunSettings run;
  run.max_symbols_per_file = max_symbols_box_->value();
  run.hysteresis_length = hysteresis_length_box_->value();
  run.distance_threshold_m = filter_distance_box_->value();
  // Carries on from the counter the last conversion ended with, which ShowRunResult() stores.
  run.hysteresis_changes = hysteresis_changes_;
  return run;
}

// Collects what may change during a run. It reads widgets, so it belongs in the page's own
// handlers and not in the function that does a run's work.
TrackRecordSettings GpsOverlayPage::ReadRecordSettings() const {
  TrackRecordSettings s;
  s.position_filter = position_filter_box_->isChecked();
  s.network_filter = network_filter_box_->isChecked();
  s.network_code = network_code_;
  s.data_source = CurrentDataSource();
  for (int k = 0; k < 6; ++k) s.borders[k] = bars_[k]->value();
  for (int k = 0; k < 7; ++k) s.class_colours[k] = swatches_[k]->code();
  s.hysteresis = hysteresis_box_->isChecked();
  s.symbol_size = symbol_size_box_->value();
  return s;
}

void GpsOverlayPage::ShowStatus(const TrackProgress& progress) {
  status_label_->setText(QString::fromStdString(TrackStatusText(progress.total, progress.file_number)));
}

void GpsOverlayPage::ShowNoInput(const std::string& log_path) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kNoInputCaption.data(), kNoInputCaption.size()),
                  QString::fromLatin1(kNoInputMessage.data(), kNoInputMessage.size()), QMessageBox::Ok,
                  this);
  // Names the place that was searched, so the user can see which path to correct.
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
    // Stops after ten names and counts the rest: 13 leftovers give ten names and "... and 3 more",
    // while exactly ten give no extra line.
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
  // The lock is tried last, so a refused start holds nothing. Once it is taken, the finishing
  // function below has to release it.
  if (run_.running() || !lock_.TryAcquire()) return;
  show_picture_button_->setEnabled(false);
  report_button_->setEnabled(false);
  export_button_->setEnabled(false);
  status_label_->setToolTip({});
  // The three follow-up actions test this pointer, so they refuse to work until a new conversion
  // has succeeded.
  last_points_.reset();
  // Remembered now because the list may be changed before a report is asked for. No selection (-1)
  // becomes 0, which keeps the later lookup within the schemes.
  last_scheme_index_ = std::max(0, scheme_list_->currentIndex());
  const TrackRunSettings run = ReadRunSettings();
  // Must come before Start(), so that the run finds the current controls at its first look.
  run_settings_.Set(ReadRecordSettings());

  run_.Start(
      [this, run] {
        // Collects the points alongside the overlay, sparing the picture a second pass through the
        // log.
        RunOutput output{{}, std::make_unique<CoveragePoints>()};
        SharedTrackSettings settings(run_settings_);
        TrackRunHooks hooks;
        hooks.progress = [this](const TrackProgress& progress) {
          // The label is changed by a posted function, as the working function must not touch
          // widgets itself.
          run_.PostLatest([this, progress] { ShowStatus(progress); });
        };
        // Captures by reference, which holds because output lives until MakeTrackOverlay() has
        // returned.
        hooks.on_dot = [&](const TrackDot& dot) {
          output.points->Add(dot.record.lon_text, dot.record.lat_text, dot.colour_class, dot.colour_code);
        };
        hooks.stop_requested = [this] { return run_.stop_requested(); };
        output.result = MakeTrackOverlay(run, settings, hooks);
        return output;
      },
      [this, run](RunOutput output) {
        // The result is shown while the lock is still held, so no other job can begin while one of
        // its message boxes is open. The signal comes last, when listeners find the lock free
        // again.
        ShowRunResult(run, output);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowRunResult(const TrackRunSettings& run, RunOutput& output) {
  const TrackRunResult& result = output.result;
  // Stored whatever the outcome, so a failed or stopped run also moves the counter on.
  hysteresis_changes_ = result.hysteresis_changes;
  switch (result.outcome) {
    case TrackRunResult::Outcome::kNoInput:
      ShowNoInput(run.log_path);
      break;
    case TrackRunResult::Outcome::kFailed:
      // With no file begun there is no progress worth showing, and the label keeps its text.
      if (result.progress.file_number > 0) ShowStatus(result.progress);
      QMessageBox::critical(this, QApplication::applicationDisplayName(),
                            QString::fromLocal8Bit(result.status.message()));
      break;
    case TrackRunResult::Outcome::kStopped:
      status_label_->setText(
          QStringLiteral("stopped: %1 files complete").arg(result.progress.file_number - 1));
      break;
    case TrackRunResult::Outcome::kConverted:
      ShowStatus(result.progress);
      last_points_ = std::move(output.points);
      // The record settings are those of the controls at the end of the run, so changes made on
      // the way are what the picture, report and export work with.
      last_run_ = {run.log_path, result.file_prefix, result.progress.file_number, run,
                   ReadRecordSettings()};
      show_picture_button_->setEnabled(true);
      report_button_->setEnabled(true);
      export_button_->setEnabled(true);
      // Comes after the buttons are enabled and the run is stored, since the warning waits for the
      // user.
      WarnOfLeftoverFiles(result);
      break;
  }
}

void GpsOverlayPage::onShowPictureClicked() {
  if (!last_points_) return;
  const common::StatusOr<QImage> picture =
      DrawCoveragePicture(*last_points_, last_run_, PictureSize{});
  if (!picture.ok()) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          QString::fromLocal8Bit(picture.status().message()));
    return;
  }
  // Created at the first request and then reused; the page is its parent and deletes it.
  if (coverage_window_ == nullptr) coverage_window_ = new CoverageWindow(this);
  coverage_window_->ShowPicture(*picture);
}

void GpsOverlayPage::onReportClicked() {
  if (!last_points_ || run_.running() || !lock_.TryAcquire()) return;
  DriveReportSettings settings;
  settings.run = last_run_.run;  // with the counter that run started from
  settings.record = last_run_.record;
  // The report also needs borders for a second source: a run on RxQual is paired with RxLev, and
  // any other run with RxQual.
  const DataSource other = settings.record.data_source == DataSource::kRxQual
                               ? DataSource::kRxLev
                               : DataSource::kRxQual;
  // Uses the scheme selected when the conversion started, not the one the list shows now.
  settings.other_borders = SchemeBorders(BuiltInSchemes()[last_scheme_index_], other);
  settings.decimal_point = common::SystemDecimalSeparator();
  report_button_->setEnabled(false);
  // Bundles the result with the path of the written report, so both reach the finishing function
  // together.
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
            status_label_->setText(QStringLiteral("report: %1 log lines read").arg(lines));
          });
        };
        CoverageReportPainter painter;
        output.result = WriteDriveReport(settings, "", hooks, &painter, output.saved_path);
        return output;
      },
      [this, log_path = settings.run.log_path](ReportOutput output) {
        ShowReportResult(output.result, output.saved_path, log_path);
        // Enabled again after every outcome: the points are dropped only by a new conversion,
        // which could not start while this job held the lock.
        report_button_->setEnabled(true);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowReportResult(const DriveReportResult& result,
                                      const std::string& saved_path, const std::string& log_path) {
  switch (result.run.outcome) {
    case TrackRunResult::Outcome::kConverted: {
      const QString path = QFile::decodeName(saved_path.c_str());
      status_label_->setText(QStringLiteral("report: ") + QFileInfo(path).fileName());
      // The label shows just the file name; the full path is in the tooltip until the next
      // conversion clears it.
      status_label_->setToolTip(QFileInfo(path).absoluteFilePath());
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
  // Worked out once up front, so the file written and the file named in the status are the same.
  const std::string path = ExportBesideLog(run.log_path, MapFormat::kGpkg);
  export_button_->setEnabled(false);
  run_.Start(
      [this, run, record, path] {
        return WriteDriveExport(run, record, MapFormat::kGpkg, path,
                                [this] { return run_.stop_requested(); });
      },
      [this, run, path](DriveExportResult result) {
        ShowExportResult(result, path, run.log_path);
        export_button_->setEnabled(true);
        lock_.Release();
        emit runFinished();
      });
}

void GpsOverlayPage::ShowExportResult(const DriveExportResult& result, const std::string& path,
                                      const std::string& log_path) {
  // Tested before the status, so a missing log gets the message that names the place searched.
  if (result.run.outcome == TrackRunResult::Outcome::kNoInput) {
    ShowNoInput(log_path);
    return;
  }
  // A stop the user asked for needs no message, but a stop that also brought an error goes on to
  // the error box below.
  if (result.run.outcome == TrackRunResult::Outcome::kStopped && result.status.ok()) return;
  if (!result.status.ok()) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          QString::fromLocal8Bit(result.status.message()));
    return;
  }
  const QString name = QFile::decodeName(path.c_str());
  status_label_->setText(QStringLiteral("export: ") + QFileInfo(name).fileName());
  status_label_->setToolTip(QFileInfo(name).absoluteFilePath());
}

}  // namespace daviderez
