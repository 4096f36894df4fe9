/*
 * Puts one duplicate-coordinate conflict to the user and turns the click into a DuplicateChoice.
 * Ask() fills in the texts, clears the last answer and blocks in exec() until a slot or the close
 * box ends the dialog; the slots leave their answer in choice_, which Ask() then returns.
 * SetQuestion() also decides whether the options show at all, and onOkClicked() depends on that
 * decision.
 */
#include "daviderez/gui/duplicate_choice_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace daviderez {
namespace {

// Site ids are 8-bit text; shown as Latin-1.
QString Shown(const std::string& text) {
  // The length is passed along, so the text needs no terminating zero.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DuplicateChoiceDialog::DuplicateChoiceDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("fm_error");
  setWindowTitle(QString());
  setModal(true);

  message_label_ = new QLabel("...", this);
  message_label_->setObjectName("lb_message");
  message_label_->setWordWrap(true);
  message_label_->setMinimumWidth(256);
  message_label_->setMinimumHeight(2 * message_label_->fontMetrics().lineSpacing());
  question_label_ = new QLabel("What do you want to do?", this);

  option_group_ = new QButtonGroup(this);
  option_group_->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 8);
  layout->addWidget(message_label_);
  layout->addSpacing(4);
  layout->addWidget(question_label_);
  for (int i = 0; i < 4; ++i) {
    const QString name = QString("rb%1").arg(i + 1);
    option_buttons_[i] = new QRadioButton(name, this);
    option_buttons_[i]->setObjectName(name);
    // The ids run from 1 to 4 because onOkClicked() casts the checked id straight to a
    // DuplicateChoice.
    option_group_->addButton(option_buttons_[i], i + 1);
    layout->addWidget(option_buttons_[i]);
    layout->setAlignment(option_buttons_[i], Qt::AlignLeft);
  }
  layout->addSpacing(6);

  ok_button_ = new QPushButton("OK", this);
  ok_button_->setObjectName("Button1");
  cancel_button_ = new QPushButton("Cancel", this);
  cancel_button_->setObjectName("Button2");
  ok_button_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok_button_);
  buttons->addWidget(cancel_button_);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(ok_button_, &QPushButton::clicked, this, &DuplicateChoiceDialog::onOkClicked);
  connect(cancel_button_, &QPushButton::clicked, this, &DuplicateChoiceDialog::onCancelClicked);

  // A fixed border: the dialog takes the size its texts need.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DuplicateChoiceDialog::SetQuestion(const DuplicateConflict& conflict) {
  // The message's carriage return breaks its line; a label breaks at "\n".
  QString message = Shown(DuplicateConflictMessage(conflict));
  message.replace('\r', '\n');
  message_label_->setText(message);
  const bool offers_choices = OffersChoices(conflict);
  question_label_->setVisible(offers_choices);
  for (int i = 0; i < 4; ++i) {
    // The caption comes from kDuplicateChoices[i] but the answer from the button id i + 1, so the
    // order of that array and the enum's values must agree.
    option_buttons_[i]->setText(Shown(DuplicateChoiceCaption(conflict, kDuplicateChoices[i])));
    option_buttons_[i]->setVisible(offers_choices);
  }
  ok_button_->setText(offers_choices ? "OK" : "go on");
  cancel_button_->setVisible(offers_choices);
  // Hidden radio buttons keep their check mark, so onOkClicked() needs this flag to tell "go on"
  // from an answer.
  offers_choices_ = offers_choices;
}

DuplicateChoice DuplicateChoiceDialog::Ask(const DuplicateConflict& conflict) {
  SetQuestion(conflict);
  // Anything that closes the dialog without "OK" is no choice.
  choice_ = DuplicateChoice::kNoChoice;
  // The dialog's result code is not used, since choice_ already carries the answer.
  exec();
  return choice_;
}

void DuplicateChoiceDialog::onOkClicked() {
  const int selected = option_group_->checkedId();
  // checkedId() is -1 when no option is selected, which the range test turns into no choice; with
  // the third option checked the id is 3 and is cast as it stands.
  choice_ = offers_choices_ && selected >= 1 && selected <= 4 ? static_cast<DuplicateChoice>(selected)
                                           : DuplicateChoice::kNoChoice;
  accept();
}

void DuplicateChoiceDialog::onCancelClicked() {
  choice_ = DuplicateChoice::kNoChoice;
  reject();
}

}  // namespace daviderez
