#include "daviderez/gui/converter_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/qt/centre_on_screen.h"
#include "daviderez/core/site_conversion.h"
#include "daviderez/gui/check_window.h"
#include "daviderez/gui/colour_list.h"
#include "daviderez/gui/gps_overlay_page.h"
#include "daviderez/gui/shorten_path.h"

namespace daviderez {
namespace {

// Unclear cell values listed in the status line's tool tip.
constexpr int kUnclearValuesShown = 20;

const char* const kConversionModes[] = {
    "normal overlay, single file",
    "normal overlay, one file per Region",
    "detailed overlay, single file",
    "detailed overlay, one file per Region",
};

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

ConverterWindow::ConverterWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("fmMain");
  setWindowTitle("Karvex");
  pages_ = Named(new QTabWidget(this), "pages");
  pages_->addTab(BuildCellSitePage(), "DOZO Vureruzu");
  gps_page_ = new GpsOverlayPage(lock_, pages_);
  pages_->addTab(gps_page_, "GPS -> Overlay");
  pages_->setCurrentIndex(0);
  setCentralWidget(pages_);
  connect(&lock_, &ConversionLock::busyChanged, this, &ConverterWindow::onConversionBusyChanged);
  connect(gps_page_, &GpsOverlayPage::runFinished, this, &ConverterWindow::CloseIfPending);
  resize(std::max(334, minimumSizeHint().width()), std::max(309, minimumSizeHint().height()));
}

ConverterWindow::~ConverterWindow() = default;

void ConverterWindow::SetCheckWindow(CheckWindow* check_window) {
  if (check_window_ != nullptr) disconnect(check_window_, nullptr, this, nullptr);
  check_window_ = check_window;
  if (check_window_ == nullptr) return;
  check_window_->SetConversionLock(&lock_);
  connect(check_window_, &CheckWindow::runFinished, this, &ConverterWindow::CloseIfPending);
}

QWidget* ConverterWindow::BuildCellSitePage() {
  auto* page = Named(new QWidget, "DOZOVureruzu");

  auto* files = new QGroupBox(" files ", page);
  lb_sourcefile_ = Named(new QLabel(files), "lb_sourcefile");
  lb_destfile_ = Named(new QLabel(files), "lb_destfile");
  bt_selectsource_ = Named(new QPushButton("...", files), "bt_selectsource");
  bt_selecttarget_ = Named(new QPushButton("...", files), "bt_selecttarget");
  auto* files_layout = new QGridLayout(files);
  files_layout->addWidget(new QLabel("source file :", files), 0, 0);
  files_layout->addWidget(lb_sourcefile_, 0, 1);
  files_layout->addWidget(bt_selectsource_, 0, 2);
  files_layout->addWidget(new QLabel("destination file :", files), 1, 0);
  files_layout->addWidget(lb_destfile_, 1, 1);
  files_layout->addWidget(bt_selecttarget_, 1, 2);
  files_layout->setColumnStretch(1, 1);
  files_layout->setVerticalSpacing(2);
  for (QLabel* label : {lb_sourcefile_, lb_destfile_}) label->setMinimumWidth(191);
  for (QPushButton* button : {bt_selectsource_, bt_selecttarget_}) {
    button->setFixedSize(24, 20);
  }

  auto* options = new QGroupBox(" options ", page);
  ConvertOptions_ = Named(new QComboBox(options), "ConvertOptions");
  ConvertOptions_->setEditable(true);
  ConvertOptions_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* mode : kConversionModes) ConvertOptions_->addItem(mode);
  ConvertOptions_->setMinimumWidth(231);
  cbWithId_ = Named(new QCheckBox("with ID", options), "cbWithId");
  auto* options_layout = new QHBoxLayout(options);
  options_layout->addWidget(ConvertOptions_, 1);
  options_layout->addWidget(cbWithId_);

  auto* colours = new QGroupBox(" color of mapmarkers ", page);
  colorselect_ = Named(new ColourComboBox(colours), "colorselect");
  colorselect_->setMinimumWidth(139);
  auto* colours_layout = new QHBoxLayout(colours);
  colours_layout->addWidget(colorselect_);

  auto* status = new QGroupBox(" status ", page);
  lb_counter_ = Named(new QLabel("-", status), "lb_counter");
  auto* status_layout = new QHBoxLayout(status);
  status_layout->addWidget(lb_counter_);

  bt_makeoverlay_ = Named(new QPushButton("make overlay file", page), "bt_makeoverlay");
  bt_integritycheck_ = Named(new QPushButton("check source file", page), "bt_integritycheck");
  for (QPushButton* button : {bt_makeoverlay_, bt_integritycheck_}) button->setMinimumSize(106, 31);

  auto* lower = new QHBoxLayout;
  lower->addWidget(colours, 1);
  lower->addWidget(status, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bt_makeoverlay_);
  buttons->addWidget(bt_integritycheck_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(files);
  layout->addWidget(options);
  layout->addLayout(lower);
  layout->addLayout(buttons);
  layout->addStretch();

  connect(bt_selectsource_, &QPushButton::clicked, this, &ConverterWindow::onSelectSourceClicked);
  connect(bt_selecttarget_, &QPushButton::clicked, this, &ConverterWindow::onSelectTargetClicked);
  connect(bt_makeoverlay_, &QPushButton::clicked, this, &ConverterWindow::onMakeOverlayClicked);
  connect(bt_integritycheck_, &QPushButton::clicked, this, &ConverterWindow::onIntegrityCheckClicked);
  return page;
}

void ConverterWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Restoring a minimised window is no new show.
  if (!event->spontaneous()) FormShow();
}

void ConverterWindow::FormShow() {
  source_path_ = QString::fromLatin1(kDefaultCellSiteListPath.data(), kDefaultCellSiteListPath.size());
  target_path_ = QString::fromLatin1(kDefaultTargetPath.data(), kDefaultTargetPath.size());
  run_target_.Set(FileSystemPath(target_path_));
  lb_sourcefile_->setText(source_path_);
  lb_destfile_->setText(target_path_);
  lb_sourcefile_->setToolTip(source_path_);
  lb_destfile_->setToolTip(target_path_);
  ConvertOptions_->setCurrentIndex(0);
  colorselect_->setCurrentIndex(0);
  gps_page_->ApplyStartupState();
  emit sourcePathChanged();
  if (!centred_) {
    centred_ = true;
    common::CentreOnScreen(this);
  }
}

bool ConverterWindow::ChooseFile(QString& path) {
  if (file_dialog_ == nullptr) {
    // One dialog for both buttons: it keeps the last chosen name and folder.
    file_dialog_ = new QFileDialog(this);
    file_dialog_->setObjectName("OpenDialog");
    file_dialog_->setWindowTitle(QString());
    file_dialog_->setFileMode(QFileDialog::AnyFile);
    file_dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  }
  while (file_dialog_->exec() == QDialog::Accepted) {
    const QStringList chosen = file_dialog_->selectedFiles();
    if (chosen.isEmpty()) return false;
    file_dialog_->selectFile(chosen.front());
    if (QFileInfo::exists(chosen.front()) ||
        QMessageBox::question(this, QCoreApplication::applicationName(),
                              chosen.front() + "\nThis file does not exist yet. Use this name?") ==
            QMessageBox::Yes) {
      // Kept exactly as chosen: file names differ in letter case here.
      path = chosen.front();
      return true;
    }
  }
  return false;
}

void ConverterWindow::onSelectSourceClicked() {
  QString path;
  if (!ChooseFile(path)) return;
  source_path_ = path;
  lb_sourcefile_->setText(ShortenPath(path));
  lb_sourcefile_->setToolTip(path);
  emit sourcePathChanged();
}

void ConverterWindow::onSelectTargetClicked() {
  QString path;
  if (!ChooseFile(path)) return;
  target_path_ = path;
  run_target_.Set(FileSystemPath(target_path_));
  lb_destfile_->setText(ShortenPath(path));
  lb_destfile_->setToolTip(path);
}

void ConverterWindow::onConversionBusyChanged(bool busy) { bt_makeoverlay_->setEnabled(!busy); }

void ConverterWindow::onMakeOverlayClicked() {
  // Refused while this page's or the other page's conversion runs.
  if (site_run_.running() || !lock_.TryAcquire()) return;

  SiteConversionSettings settings;
  settings.source_path = FileSystemPath(source_path_);
  settings.target_path = FileSystemPath(target_path_);
  // A typed text that is no entry counts as the first entry.
  const int mode = ConvertOptions_->findText(ConvertOptions_->currentText(), Qt::MatchExactly);
  settings.mode = mode < 0 ? kNormalSingleFile : mode;
  settings.with_id = cbWithId_->isChecked();
  settings.colour_index = std::max(0, colorselect_->currentIndex());
  settings.current_target = [this] { return run_target_.Get(); };
  settings.stop_requested = [this] { return site_run_.stop_requested(); };

  site_run_.Start(
      [this, settings] {
        return RunSiteConversion(settings, [this](int objects) {
          site_run_.PostLatest([this, objects] {
            lb_counter_->setText(QString::fromStdString(ObjectsConvertedText(objects)));
          });
        });
      },
      [this](SiteConversionResult result) {
        ShowSiteRunResult(result);
        lock_.Release();
        emit runFinished();
        CloseIfPending();
      });
}

void ConverterWindow::ShowSiteRunResult(const SiteConversionResult& result) {
  if (result.stopped) {
    lb_counter_->setText("stopped:\nnothing written");
    return;
  }
  if (result.status.kind() == common::Status::Kind::kNotFound) {
    // Nothing was written; the status line names the list.
    lb_counter_->setText("list not found:\n" + QFileInfo(source_path_).fileName());
    lb_counter_->setToolTip(source_path_);
  } else if (!result.status.ok()) {
    QMessageBox::critical(this, QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(result.status.message()));
  } else if (result.objects > 0) {
    ShowSiteSummary(result);
  }
  if (!result.warnings.empty()) {
    // Files of the folder that the recount did not touch.
    QStringList lines;
    for (const std::string& warning : result.warnings) lines << QString::fromLocal8Bit(warning);
    QMessageBox::warning(this, QCoreApplication::applicationName(), lines.join('\n'));
  }
}

void ConverterWindow::ShowSiteSummary(const SiteConversionResult& result) {
  // The line may hold counts of sites without or with several markers and
  // of unclear cell values: one line each, the sites and values themselves
  // in the tool tip.
  QString text = QString::fromStdString(SiteSummaryText(result));
  text.replace(". ", ".\n");
  lb_counter_->setText(text);
  QStringList unclear;
  std::vector<std::string> warnings = result.site_warnings;
  warnings.insert(warnings.end(), result.cell_warnings.begin(), result.cell_warnings.end());
  for (const std::string& warning : warnings) {
    if (unclear.size() == kUnclearValuesShown) {
      unclear << QString("... and %1 more").arg(warnings.size() - kUnclearValuesShown);
      break;
    }
    unclear << QString::fromLatin1(warning.data(), static_cast<qsizetype>(warning.size()));
  }
  lb_counter_->setToolTip(unclear.join('\n'));
}

bool ConverterWindow::RunUnderWay() const {
  return site_run_.running() || gps_page_->running() ||
         (check_window_ != nullptr && check_window_->running());
}

void ConverterWindow::closeEvent(QCloseEvent* event) {
  if (!RunUnderWay()) {
    QMainWindow::closeEvent(event);
    return;
  }
  // Each run stops at its next record and leaves every file either as it
  // was or complete; the window closes when the last has ended.
  close_pending_ = true;
  site_run_.RequestStop();
  gps_page_->StopRun();
  if (check_window_ != nullptr) check_window_->StopRun();
  event->ignore();
}

void ConverterWindow::CloseIfPending() {
  if (!close_pending_ || RunUnderWay()) return;
  close_pending_ = false;
  close();
}

void ConverterWindow::onIntegrityCheckClicked() {
  if (check_window_ == nullptr) return;
  check_window_->show();
  check_window_->raise();
  check_window_->activateWindow();
}

}  // namespace daviderez
