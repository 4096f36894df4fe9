#pragma once
// The check window, "check data integrity": runs the duplicate-coordinate
// check on a cell-site list when "start" is pressed, asking about each
// conflict through the choice dialog, and shows the current step and the
// progress over the sorted cell keys.
//
// The check runs on a worker thread (worker_run.h): loading, sorting,
// searching and saving go on there while the window stays live, and the
// search waits at each conflict while the choice dialog asks the user on
// the window's thread.
//
// The list checked is the one `source_path` names at the moment "start" is
// pressed (the main window's source path); the window shows that path.
// An ordinary window: closing it only hides it, and asks a run under way
// to stop: the search ends at its next key and nothing is saved, whatever
// was chosen so far (the list stays as it was). Each time it is shown,
// "start" is enabled again; during and after a run it stays disabled, and
// so it does while another run holds the conversion lock, which a run of
// the check holds in its turn. "continue" and "cancel" have no action and
// stay disabled.

#include <QWidget>
#include <functional>

#include "daviderez/core/duplicate_check.h"
#include "daviderez/gui/worker_run.h"

class QLabel;
class QPushButton;

namespace common {
class LedMeter;
}

namespace daviderez {

class ConversionLock;
class DuplicateChoiceDialog;

class CheckWindow : public QWidget {
  Q_OBJECT

 public:
  // `source_path` is asked for the list's path; `choice_dialog` asks about
  // each conflict and must outlive this window (it may be set later, before
  // the first run, with SetChoiceDialog).
  explicit CheckWindow(std::function<QString()> source_path, DuplicateChoiceDialog* choice_dialog = nullptr,
                     QWidget* parent = nullptr);

  void SetChoiceDialog(DuplicateChoiceDialog* choice_dialog) { choice_dialog_ = choice_dialog; }
  // The lock shared with the main window's conversions; it must outlive
  // this window. Without one the check runs whenever "start" is pressed.
  void SetConversionLock(ConversionLock* lock);

  // True from the start of a run until its result is shown.
  bool running() const { return run_.running(); }
  // Asks a run under way to stop; does not wait for it.
  void StopRun() { run_.RequestStop(); }

 public slots:
  // Starts a run and returns; runFinished follows once it has ended.
  void onStartClicked();
  // Shows the path the next run will check.
  void ShowSourcePath();

 signals:
  void runFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // At each show that is no restore: "start" enabled again, the other
  // buttons disabled, the waiting text and the source path.
  void ResetForShow();
  void ShowStep(DuplicateCheckStep step);
  // The run's end: its summary line, "stopped: list unchanged", or its error.
  void ShowRunResult(const DuplicateCheckResult& result, const QString& path);
  void ShowPath(const QString& path);
  void UpdateStartButton();

  std::function<QString()> source_path_;
  DuplicateChoiceDialog* choice_dialog_;
  ConversionLock* lock_ = nullptr;
  bool start_allowed_ = true;  // from a show until a run starts
  bool centred_ = false;
  QLabel* file_label_;
  QLabel* action_label_;
  common::LedMeter* progress_meter_;
  QPushButton* start_button_;
  QPushButton* continue_button_;
  QPushButton* cancel_button_;

  // Last: its job uses the members above.
  WorkerRun run_{this};
};

}  // namespace daviderez
