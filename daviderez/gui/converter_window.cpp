/*
 * Builds the main window and takes a cell-site run from its settings to its shown result. A click
 * copies the settings, takes the shared lock and starts a worker job; the job posts its counts to
 * the status line, and the completion handler shows the result before it frees the lock. The
 * target path is kept twice, once for the window and once in run_target_ for a job under way, and
 * both must change together. A close during a run only sets a flag and asks for a stop; the end of
 * the run then closes the window.
 */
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

// The position of a text is the number passed on as settings.mode, so the order here must stay in
// step with the conversion's modes.
const char* const kConversionModes[] = {
    "normal overlay, single file",
    "normal overlay, one file per Region",
    "detailed overlay, single file",
    "detailed overlay, one file per Region",
};

// Encodes the path in the file system's 8-bit form, which the conversion settings take.
std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Returns the widget with its own type, so that a control can be created, named and stored in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

// The lock and the pages are shared by reference and pointer: gps_page_ gets the same lock_ as
// this page, which is what keeps their runs apart. The final size is at least 334 by 309 and grows
// with the layout's minimum, so a hint of 400 by 280 gives 400 by 309.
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
  // Drops the connections from the former window, so that its runs no longer reach CloseIfPending
  // and setting the same window twice does not connect it twice.
  if (check_window_ != nullptr) disconnect(check_window_, nullptr, this, nullptr);
  check_window_ = check_window;
  if (check_window_ == nullptr) return;
  check_window_->SetConversionLock(&lock_);
  connect(check_window_, &CheckWindow::runFinished, this, &ConverterWindow::CloseIfPending);
}

// The page has no parent yet; addTab() in the constructor gives it one, and with it the ownership
// of all controls built here.
QWidget* ConverterWindow::BuildCellSitePage() {
  auto* page = Named(new QWidget, "DOZOVureruzu");
  QGroupBox* files = BuildFilesGroup(page);
  QGroupBox* options = BuildOptionsGroup(page);

  auto* colours = new QGroupBox(" color of mapmarkers ", page);
  marker_colour_list_ = Named(new ColourComboBox(colours), "colorselect");
  marker_colour_list_->setMinimumWidth(139);
  auto* colours_layout = new QHBoxLayout(colours);
  colours_layout->addWidget(marker_colour_list_);

  auto* status = new QGroupBox(" status ", page);
  status_label_ = Named(new QLabel("-", status), "lb_counter");
  auto* status_layout = new QHBoxLayout(status);
  status_layout->addWidget(status_label_);
  QLayout* buttons = BuildRunButtons(page);

  auto* lower = new QHBoxLayout;
  lower->addWidget(colours, 1);
  lower->addWidget(status, 1);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(files);
  layout->addWidget(options);
  layout->addLayout(lower);
  layout->addLayout(buttons);
  layout->addStretch();
  return page;
}

QGroupBox* ConverterWindow::BuildFilesGroup(QWidget* page) {
  auto* files = new QGroupBox(" files ", page);
  source_label_ = Named(new QLabel(files), "lb_sourcefile");
  target_label_ = Named(new QLabel(files), "lb_destfile");
  select_source_button_ = Named(new QPushButton("...", files), "bt_selectsource");
  select_target_button_ = Named(new QPushButton("...", files), "bt_selecttarget");
  auto* layout = new QGridLayout(files);
  layout->addWidget(new QLabel("source file :", files), 0, 0);
  layout->addWidget(source_label_, 0, 1);
  layout->addWidget(select_source_button_, 0, 2);
  layout->addWidget(new QLabel("destination file :", files), 1, 0);
  layout->addWidget(target_label_, 1, 1);
  layout->addWidget(select_target_button_, 1, 2);
  // The path column takes all spare width, so the two buttons stay at the right edge.
  layout->setColumnStretch(1, 1);
  layout->setVerticalSpacing(2);
  for (QLabel* label : {source_label_, target_label_}) label->setMinimumWidth(191);
  for (QPushButton* button : {select_source_button_, select_target_button_}) button->setFixedSize(24, 20);
  connect(select_source_button_, &QPushButton::clicked, this, &ConverterWindow::onSelectSourceClicked);
  connect(select_target_button_, &QPushButton::clicked, this, &ConverterWindow::onSelectTargetClicked);
  return files;
}

QGroupBox* ConverterWindow::BuildOptionsGroup(QWidget* page) {
  auto* options = new QGroupBox(" options ", page);
  mode_list_ = Named(new QComboBox(options), "ConvertOptions");
  mode_list_->setEditable(true);
  // The text can be edited, but pressing Enter must not add it to the list, whose positions are
  // the mode numbers.
  mode_list_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* mode : kConversionModes) mode_list_->addItem(mode);
  mode_list_->setMinimumWidth(231);
  with_id_box_ = Named(new QCheckBox("with ID", options), "cbWithId");
  auto* layout = new QHBoxLayout(options);
  layout->addWidget(mode_list_, 1);
  layout->addWidget(with_id_box_);
  return options;
}

QLayout* ConverterWindow::BuildRunButtons(QWidget* page) {
  make_overlay_button_ = Named(new QPushButton("make overlay file", page), "bt_makeoverlay");
  check_button_ = Named(new QPushButton("check source file", page), "bt_integritycheck");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {make_overlay_button_, check_button_}) {
    button->setMinimumSize(106, 31);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  connect(make_overlay_button_, &QPushButton::clicked, this, &ConverterWindow::onMakeOverlayClicked);
  connect(check_button_, &QPushButton::clicked, this, &ConverterWindow::onIntegrityCheckClicked);
  return buttons;
}

void ConverterWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Restoring a minimised window is no new show.
  if (!event->spontaneous()) ApplyStartupState();
}

void ConverterWindow::ApplyStartupState() {
  source_path_ = QString::fromLatin1(kDefaultCellSiteListPath.data(), kDefaultCellSiteListPath.size());
  target_path_ = QString::fromLatin1(kDefaultTargetPath.data(), kDefaultTargetPath.size());
  // A run reads its target from here, not from target_path_, so each change of the path has to be
  // repeated in run_target_.
  run_target_.Set(FileSystemPath(target_path_));
  source_label_->setText(source_path_);
  target_label_->setText(target_path_);
  source_label_->setToolTip(source_path_);
  target_label_->setToolTip(target_path_);
  mode_list_->setCurrentIndex(0);
  marker_colour_list_->setCurrentIndex(0);
  gps_page_->ApplyStartupState();
  emit sourcePathChanged();
  // Centred at the first show only; a window hidden and shown again keeps the place the user gave
  // it.
  if (!centred_) {
    centred_ = true;
    common::CentreOnScreen(this);
  }
}

// Returns an existing file at once and a new name only after a "yes". Any other answer opens the
// dialog again with that name still selected, and cancelling it ends the loop with no value, which
// callers take as "change nothing".
std::optional<QString> ConverterWindow::ChooseFile() {
  if (file_dialog_ == nullptr) {
    // One dialog for both buttons: it keeps the last chosen name and folder.
    file_dialog_ = new QFileDialog(this);
    file_dialog_->setObjectName("OpenDialog");
    file_dialog_->setWindowTitle(QString());
    // Accepts names of files that do not exist, as a new target needs; the question below then
    // guards against mistyped ones.
    file_dialog_->setFileMode(QFileDialog::AnyFile);
    file_dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  }
  while (file_dialog_->exec() == QDialog::Accepted) {
    const QStringList chosen = file_dialog_->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    file_dialog_->selectFile(chosen.front());
    if (QFileInfo::exists(chosen.front()) ||
        QMessageBox::question(this, QCoreApplication::applicationName(),
                              chosen.front() + "\nThis file does not exist yet. Use this name?") ==
            QMessageBox::Yes) {
      // Kept exactly as chosen: file names differ in letter case here.
      return chosen.front();
    }
  }
  return std::nullopt;
}

void ConverterWindow::onSelectSourceClicked() {
  const std::optional<QString> path = ChooseFile();
  if (!path) return;
  // A run under way is not affected: it works on the copy of the path made at its start.
  source_path_ = *path;
  source_label_->setText(ShortenPath(*path));
  source_label_->setToolTip(*path);
  emit sourcePathChanged();
}

void ConverterWindow::onSelectTargetClicked() {
  const std::optional<QString> path = ChooseFile();
  if (!path) return;
  target_path_ = *path;
  run_target_.Set(FileSystemPath(target_path_));
  target_label_->setText(ShortenPath(*path));
  target_label_->setToolTip(*path);
}

// Called for every holder of the lock, so the button also goes off during a track run or a check.
void ConverterWindow::onConversionBusyChanged(bool busy) { make_overlay_button_->setEnabled(!busy); }

void ConverterWindow::onMakeOverlayClicked() {
  // Refused while this page's or the other page's conversion runs.
  if (site_run_.running() || !lock_.TryAcquire()) return;

  SiteConversionSettings settings;
  settings.source_path = FileSystemPath(source_path_);
  settings.target_path = FileSystemPath(target_path_);
  // A typed text that is no entry counts as the first entry.
  const int mode = mode_list_->findText(mode_list_->currentText(), Qt::MatchExactly);
  // findText() gives -1 for a typed text that matches no entry; a typed text equal to the second
  // entry gives 1, as if it had been picked.
  settings.mode = mode < 0 ? kNormalSingleFile : mode;
  settings.with_id = with_id_box_->isChecked();
  settings.colour_index = std::max(0, marker_colour_list_->currentIndex());
  // The one setting that is asked for anew during the run; the others are fixed in the copy that
  // the job captures.
  settings.current_target = [this] { return run_target_.Get(); };
  settings.stop_requested = [this] { return site_run_.stop_requested(); };

  site_run_.Start(
      [this, settings] {
        // This runs on the worker thread, where widgets must not be touched, so the label is set
        // inside the posted function.
        return RunSiteConversion(settings, [this](int objects) {
          site_run_.PostLatest([this, objects] {
            status_label_->setText(QString::fromStdString(ObjectsConvertedText(objects)));
          });
        });
      },
      [this](SiteConversionResult result) {
        // Shown before the lock is released: a message box runs its own event loop, and the start
        // buttons must stay disabled while it is open. runFinished comes after the release, so its
        // receivers find the lock free.
        ShowSiteRunResult(result);
        lock_.Release();
        emit runFinished();
        CloseIfPending();
      });
}

void ConverterWindow::ShowSiteRunResult(const SiteConversionResult& result) {
  if (result.stopped) {
    status_label_->setText("stopped:\nnothing written");
    return;
  }
  // Tested ahead of the general failure, so that a missing list gets a status line instead of an
  // error box.
  if (result.status.kind() == common::Status::Kind::kNotFound) {
    // Nothing was written; the status line names the list.
    status_label_->setText("list not found:\n" + QFileInfo(source_path_).fileName());
    status_label_->setToolTip(source_path_);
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
  // Puts each sentence on its own line: "1 objects converted. 2 cell values unclear" becomes two
  // lines. The full stop at the very end has no space after it and stays.
  text.replace(". ", ".\n");
  status_label_->setText(text);
  QStringList unclear;
  std::vector<std::string> warnings = result.site_warnings;
  warnings.insert(warnings.end(), result.cell_warnings.begin(), result.cell_warnings.end());
  for (const std::string& warning : warnings) {
    // Reached only when a further warning follows the twentieth: 20 warnings are all listed, 23
    // give 20 lines and "... and 3 more".
    if (unclear.size() == kUnclearValuesShown) {
      unclear << QString("... and %1 more").arg(warnings.size() - kUnclearValuesShown);
      break;
    }
    // Latin-1 maps every byte to one character, so bytes of the list in any encoding come through
    // without a decoding error.
    unclear << QString::fromLatin1(warning.data(), static_cast<qsizetype>(warning.size()));
  }
  status_label_->setToolTip(unclear.join('\n'));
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
  // Keeps the window open for now, and makes close() return false to its caller.
  event->ignore();
}

void ConverterWindow::CloseIfPending() {
  if (!close_pending_ || RunUnderWay()) return;
  // Cleared before close(), which comes back through closeEvent() and now finds no run. Left set,
  // it would close a window shown again later at the end of its next run.
  close_pending_ = false;
  close();
}

void ConverterWindow::onIntegrityCheckClicked() {
  if (check_window_ == nullptr) return;
  check_window_->show();
  // show() does nothing for a window already open, so it is also raised and activated in case it
  // lies behind others.
  check_window_->raise();
  check_window_->activateWindow();
}

}  // namespace daviderez
