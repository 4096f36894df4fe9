/*
 * Runs the duplicate check behind one window. A click on "start" takes the conversion lock, fixes
 * the path and hands RunDuplicateCheck to run_, and the job reaches the widgets and the choice
 * dialog only through run_. When the job has ended, a second handler shows the result, gives the
 * lock back and emits runFinished. start_allowed_ and the lock decide together whether "start" is
 * enabled; a starting run clears the flag and the next show sets it again.
 */
#include "daviderez/gui/check_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/qt/centre_on_screen.h"
#include "common/qt/led_meter.h"
#include "daviderez/core/duplicate_check.h"
#include "daviderez/gui/conversion_lock.h"
#include "daviderez/gui/duplicate_choice_dialog.h"
#include "daviderez/gui/shorten_path.h"

namespace daviderez {

CheckWindow::CheckWindow(std::function<QString()> source_path, DuplicateChoiceDialog* choice_dialog,
                     QWidget* parent)
    : QWidget(parent, Qt::Window), source_path_(std::move(source_path)),
      choice_dialog_(choice_dialog) {
  setObjectName("fm_check");
  setWindowTitle("check data integrity");

  file_label_ = new QLabel(this);
  file_label_->setObjectName("lb_file");

  auto* group = new QGroupBox(" current action ", this);
  action_label_ = new QLabel("...", group);
  action_label_->setObjectName("lb_action");
  progress_meter_ = new common::LedMeter(group);
  progress_meter_->setObjectName("lm_progress");
  progress_meter_->setSegments(50);
  progress_meter_->setZoneColours(Qt::yellow, Qt::yellow, Qt::yellow);
  progress_meter_->setSeparatorColour(Qt::black);
  // Stands until a run reports its own maximum through callbacks.range.
  progress_meter_->setRange(0, 100);
  progress_meter_->setPosition(0);
  progress_meter_->setFixedHeight(16);
  progress_meter_->setMinimumWidth(253);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(action_label_);
  group_layout->addWidget(progress_meter_);

  start_button_ = new QPushButton("start", this);
  start_button_->setObjectName("bt_start");
  continue_button_ = new QPushButton("continue", this);
  continue_button_->setObjectName("bt_continue");
  cancel_button_ = new QPushButton("cancel", this);
  cancel_button_->setObjectName("bt_cancel");
  continue_button_->setEnabled(false);
  cancel_button_->setEnabled(false);
  connect(start_button_, &QPushButton::clicked, this, &CheckWindow::onStartClicked);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(10, 0, 10, 0);
  for (QPushButton* b : {start_button_, continue_button_, cancel_button_}) {
    b->setMinimumWidth(75);
    buttons->addWidget(b);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 8);
  layout->addWidget(file_label_);
  layout->addWidget(group);
  layout->addLayout(buttons);
  layout->addStretch();
  resize(std::max(289, sizeHint().width()), sizeHint().height());
}

void CheckWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring from the task bar is no new show.
  if (event->spontaneous()) return;
  // Only the first show centres, so later shows do not override where the user has moved the
  // window.
  if (!centred_) {
    centred_ = true;
    common::CentreOnScreen(this);
  }
  ResetForShow();
}

void CheckWindow::SetConversionLock(ConversionLock* lock) {
  // Without this, the old lock's busyChanged would go on driving the button.
  if (lock_ != nullptr) disconnect(lock_, nullptr, this, nullptr);
  lock_ = lock;
  if (lock_ != nullptr)
    connect(lock_, &ConversionLock::busyChanged, this, &CheckWindow::UpdateStartButton);
  // The new lock may be busy already, and no signal would tell of that.
  UpdateStartButton();
}

// Both conditions are needed: when a run gives the lock back, start_allowed_ is still false, so
// "start" stays disabled until the next show.
void CheckWindow::UpdateStartButton() {
  start_button_->setEnabled(start_allowed_ && (lock_ == nullptr || !lock_->busy()));
}

void CheckWindow::ResetForShow() {
  // Set before ShowSourcePath, which leaves the label of a visible window alone while the flag is
  // false. A window closed and shown again during a run gets the flag back too; onStartClicked
  // then still refuses, because run_ is running.
  start_allowed_ = true;
  UpdateStartButton();
  continue_button_->setEnabled(false);
  cancel_button_->setEnabled(false);
  action_label_->setText("waiting for user action");
  ShowSourcePath();
}

void CheckWindow::ShowSourcePath() {
  // While a run goes on, the label keeps the path being checked.
  if (start_allowed_ || !isVisible()) ShowPath(source_path_ ? source_path_() : QString());
}

void CheckWindow::ShowPath(const QString& path) {
  file_label_->setText("file: " + ShortenPath(path));
  file_label_->setToolTip(path);
}

void CheckWindow::closeEvent(QCloseEvent* event) {
  // Only asks: the window hides at once, and the lock stays held until the run's end handler
  // releases it.
  if (run_.running()) run_.RequestStop();
  QWidget::closeEvent(event);
}

void CheckWindow::onStartClicked() {
  // This slot can be called without a click, so it checks the button itself. The lock is tried
  // last, so that no refusal here leaves it held.
  if (!start_button_->isEnabled() || choice_dialog_ == nullptr || run_.running()) return;
  // Refused while a conversion runs; held until this run ends.
  if (lock_ != nullptr && !lock_->TryAcquire()) return;
  start_allowed_ = false;
  start_button_->setEnabled(false);
  continue_button_->setEnabled(false);
  cancel_button_->setEnabled(false);
  // Read once and captured by both handlers, so the label, the check and the summary name the same
  // file even if the source path changes during the run.
  const QString path = source_path_ ? source_path_() : QString();
  ShowPath(path);

  run_.Start(
      [this, file = QFile::encodeName(path).toStdString()] {
        // These callbacks run on the worker thread, where widgets must not be touched, hence the
        // detour through run_ for each of them. Ask makes the search wait for the user; if it
        // brings back no answer, the conflict counts as kNoChoice.
        DuplicateCheckCallbacks callbacks;
        callbacks.decide = [this](const DuplicateConflict& conflict) {
          return run_
              .Ask<DuplicateChoice>([this, conflict] { return choice_dialog_->Ask(conflict); })
              .value_or(DuplicateChoice::kNoChoice);
        };
        callbacks.step = [this](DuplicateCheckStep step) { run_.Post([this, step] { ShowStep(step); }); };
        callbacks.range = [this](int maximum) {
          run_.Post([this, maximum] { progress_meter_->setMaximum(maximum); });
        };
        callbacks.position = [this](int position) {
          run_.PostLatest([this, position] { progress_meter_->setPosition(position); });
        };
        callbacks.stop_requested = [this] { return run_.stop_requested(); };
        return RunDuplicateCheck(file, callbacks);
      },
      [this, path](DuplicateCheckResult result) {
        // The order matters: an error box keeps the lock held until the user closes it, and
        // whoever handles runFinished finds the lock free.
        ShowRunResult(result, path);
        if (lock_ != nullptr) lock_->Release();
        emit runFinished();
      });
}

void CheckWindow::ShowStep(DuplicateCheckStep step) {
  // A string_view need not end in a NUL, so its length is passed along.
  const std::string_view text = DuplicateCheckStepText(step);
  action_label_->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void CheckWindow::ShowRunResult(const DuplicateCheckResult& result, const QString& path) {
  // Tested before the status, so a stopped run never opens an error box.
  if (result.stopped) {
    action_label_->setText("stopped: list unchanged");
  } else if (!result.status.ok()) {
    // The step shown stays where the run stopped; "start" stays disabled.
    QMessageBox::critical(this, QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(result.status.message()));
  } else {
    // After "ready.", what the run did, as the command line says it.
    action_label_->setText(QString::fromLocal8Bit(
        DuplicateCheckSummary(result, QFile::encodeName(path).toStdString())));
  }
}

}  // namespace daviderez
