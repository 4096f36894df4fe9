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

  lb_message_ = new QLabel("...", this);
  lb_message_->setObjectName("lb_message");
  lb_message_->setWordWrap(true);
  lb_message_->setMinimumWidth(256);
  lb_message_->setMinimumHeight(2 * lb_message_->fontMetrics().lineSpacing());
  question_ = new QLabel("What do you want to do?", this);

  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 8);
  layout->addWidget(lb_message_);
  layout->addSpacing(4);
  layout->addWidget(question_);
  for (int i = 0; i < 4; ++i) {
    const QString name = QString("rb%1").arg(i + 1);
    rb_[i] = new QRadioButton(name, this);
    rb_[i]->setObjectName(name);
    group_->addButton(rb_[i], i + 1);
    layout->addWidget(rb_[i]);
    layout->setAlignment(rb_[i], Qt::AlignLeft);
  }
  layout->addSpacing(6);

  button1_ = new QPushButton("OK", this);
  button1_->setObjectName("Button1");
  button2_ = new QPushButton("Cancel", this);
  button2_->setObjectName("Button2");
  button1_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(button1_, &QPushButton::clicked, this, &DuplicateChoiceDialog::onOkClicked);
  connect(button2_, &QPushButton::clicked, this, &DuplicateChoiceDialog::onCancelClicked);

  // A fixed border: the dialog takes the size its texts need.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DuplicateChoiceDialog::SetQuestion(const DuplicateConflict& conflict) {
  // The message's carriage return breaks its line; a label breaks at "\n".
  QString message = Shown(DuplicateConflictMessage(conflict));
  message.replace('\r', '\n');
  lb_message_->setText(message);
  const bool offers_choices = OffersChoices(conflict);
  question_->setVisible(offers_choices);
  for (int i = 0; i < 4; ++i) {
    rb_[i]->setText(Shown(DuplicateChoiceCaption(conflict, kDuplicateChoices[i])));
    rb_[i]->setVisible(offers_choices);
  }
  button1_->setText(offers_choices ? "OK" : "go on");
  button2_->setVisible(offers_choices);
  offers_choices_ = offers_choices;
}

DuplicateChoice DuplicateChoiceDialog::Ask(const DuplicateConflict& conflict) {
  SetQuestion(conflict);
  // Anything that closes the dialog without "OK" is no choice.
  choice_ = DuplicateChoice::kNoChoice;
  exec();
  return choice_;
}

void DuplicateChoiceDialog::onOkClicked() {
  const int selected = group_->checkedId();
  choice_ = offers_choices_ && selected >= 1 && selected <= 4 ? static_cast<DuplicateChoice>(selected)
                                           : DuplicateChoice::kNoChoice;
  accept();
}

void DuplicateChoiceDialog::onCancelClicked() {
  choice_ = DuplicateChoice::kNoChoice;
  reject();
}

}  // namespace daviderez
