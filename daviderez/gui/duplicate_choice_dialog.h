#pragma once
// The choice dialog of the duplicate-coordinate check: names the two sites
// whose cells share a position and offers four resolutions.
//
// One instance lives for the whole program run, so the radio buttons keep
// their selection from one question to the next, also across runs of the
// check; none is selected before the first question. "OK" answers with the
// selected option (no choice when none is selected); "Cancel" and the close
// box answer with no choice. A conflict of a site with itself offers no
// choices: the dialog then shows only what was found and "go on", which
// answers with no choice and leaves the options' selection as it was.

#include <QDialog>

#include "daviderez/core/duplicate_check.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace daviderez {

class DuplicateChoiceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DuplicateChoiceDialog(QWidget* parent = nullptr);

  // Shows the question about `conflict` modally and returns the answer.
  DuplicateChoice Ask(const DuplicateConflict& conflict);

  // Puts the question's texts into the dialog without showing it.
  void SetQuestion(const DuplicateConflict& conflict);

  // The answer of the last question.
  DuplicateChoice choice() const { return choice_; }

 public slots:
  void onOkClicked();
  void onCancelClicked();

 private:
  QLabel* message_label_;
  QLabel* question_label_;
  QRadioButton* option_buttons_[4];
  QButtonGroup* option_group_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
  DuplicateChoice choice_ = DuplicateChoice::kNoChoice;
  bool offers_choices_ = true;
};

}  // namespace daviderez
