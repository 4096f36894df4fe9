/*
 * Builds the viewer's window from labels and a bar, and copies the client's texts into them
 * whenever the client signals a change. The constructor makes the widgets, lays them out and only
 * then fixes the size from the layout's hint. The first show event moves the window onto its
 * screen and starts the client. Double clicks reach the client in two ways: through eventFilter
 * for the position labels, through mouseDoubleClickEvent for the background.
 */
#include "display/gui/fixview_window.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "common/qt/led_meter.h"
#include "common/qt/program_icon.h"
#include "display/client/position_client.h"
#include "display/gui/fixed_width_font.h"

namespace display {
namespace {

// The value font: fixed-width, 21 pixels, bold.
QFont ValueFont(bool bold) { return FixedWidthFont(21, bold); }

// A null `name` leaves the object name unset, as for the captions. Plain text is set because
// QLabel by default guesses whether a text is markup.
QLabel* MakeLabel(const char* name, const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(name);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setContentsMargins(0, 0, 0, 0);
  return label;
}

// A label whose text comes from the wire: a text too long for its place is
// cut off instead of widening the window.
QLabel* MakeValueLabel(const char* name, const std::string& text, const QFont& font,
                       int min_width, QWidget* parent) {
  QLabel* label = MakeLabel(name, QString::fromLatin1(text), font, parent);
  // Ignored takes the text's own width out of the layout's reckoning, so the minimum width alone
  // sets the room the label asks for.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  label->setMinimumWidth(min_width);
  return label;
}

// Room for a receiver's time with up to three decimals, "hhmmss.sss", in
// whichever digit is widest: on a machine without any fixed-width font
// (FixedWidthFont), the digits may differ.
int WidestTimeWidth(const QFontMetrics& metrics) {
  int widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const QString digits6(6, QChar(digit));
    widest = std::max(widest, metrics.horizontalAdvance(digits6 + '.' + digits6.left(3)));
  }
  return widest;
}

// The satellites' LED bar: ten segments, red below 2, yellow below 4.
common::LedMeter* MakeSatelliteMeter(QWidget* parent) {
  auto* meter = new common::LedMeter(parent);
  meter->setObjectName("lmNumSats");
  meter->setSegments(10);
  meter->setRange(0, 10);
  meter->setZoneColours(Qt::red, Qt::yellow, QColor(0x32, 0xCD, 0x32));
  meter->setZoneStarts(2, 4);
  meter->setSeparatorColour(Qt::black);
  meter->setFixedSize(143, 16);
  return meter;
}

}  // namespace

FixviewWindow::FixviewWindow(PositionClient* client, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      client_(client) {
  setObjectName("fmFixview");
  setWindowTitle("Fixview");
  setWindowIcon(common::ProgramIcon(QStringLiteral("fixview")));
  // The order matters: LayOutWidgets places the labels and the bar made here, and the size hint
  // below counts them only once the layout holds them.
  MakeValueLabels();
  satellite_meter_ = MakeSatelliteMeter(this);
  QLabel* state_caption = MakeLabel(nullptr, "State:", font(), this);
  // As wide as the widest state text, so that a longer one set later still fits the fixed-size
  // window.
  int state_width = 0;
  for (const char* text : kStateTexts) {
    state_width = std::max(state_width, fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
  }
  state_label_ = MakeValueLabel("lbGpsState", client_->state_text(), font(), state_width, this);
  LayOutWidgets(state_caption);
  // expandedTo takes the larger value in each direction: a hint of 170 x 140 gives 170 x 147.
  setFixedSize(sizeHint().expandedTo(QSize(151, 147)));
  move(356, 120);

  connect(client_, &PositionClient::shownChanged, this, &FixviewWindow::ShowClientState);
  // The labels already got their texts when made; this first call also gives the bar its position,
  // without waiting for a signal.
  ShowClientState();
}

void FixviewWindow::MakeValueLabels() {
  const QFont value_font = ValueFont(true);
  const QFontMetrics value_metrics(value_font);
  // Twelve characters hold the longest decimal position, "W 179.99999°"; counting them in W is
  // exact where all advances are equal.
  const int position_width = value_metrics.horizontalAdvance(QString(12, QChar('W')));
  const int value_width = value_metrics.horizontalAdvance(QString(7, QChar('0')));
  const int utc_width = WidestTimeWidth(value_metrics);
  const ShownTexts& shown = client_->shown();

  longitude_label_ = MakeValueLabel("lbPosE", shown.pos_e, value_font, position_width, this);
  latitude_label_ = MakeValueLabel("lbPosN", shown.pos_n, value_font, position_width, this);
  speed_label_ = MakeValueLabel("lbSpeed", shown.speed, value_font, value_width, this);
  utc_label_ = MakeValueLabel("lbUtc", shown.utc, value_font, utc_width, this);
  // Without the filter a double click on a position label would end in mouseDoubleClickEvent,
  // which finds a child under the pointer and does nothing.
  longitude_label_->installEventFilter(this);
  latitude_label_->installEventFilter(this);
}

void FixviewWindow::LayOutWidgets(QLabel* state_caption) {
  const QFont caption_font = ValueFont(false);
  auto* values = new QGridLayout;
  values->setContentsMargins(0, 0, 0, 0);
  values->setHorizontalSpacing(6);
  values->setVerticalSpacing(0);
  values->addWidget(longitude_label_, 0, 0, 1, 2);
  values->addWidget(latitude_label_, 1, 0, 1, 2);
  values->setRowMinimumHeight(2, 5);
  values->addWidget(MakeLabel(nullptr, "SOG:", caption_font, this), 3, 0);
  values->addWidget(speed_label_, 3, 1);
  values->addWidget(MakeLabel(nullptr, "UTC:", caption_font, this), 4, 0);
  values->addWidget(utc_label_, 4, 1);
  values->setColumnStretch(1, 1);

  auto* state = new QHBoxLayout;
  state->setContentsMargins(0, 0, 0, 0);
  state->setSpacing(6);
  state->addWidget(state_caption);
  state->addWidget(state_label_, 1);

  // Passing the window installs this as its layout, the source of its size hint; addLayout hands
  // the two inner layouts over to it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(5, 5, 5, 4);
  column->setSpacing(4);
  column->addLayout(values);
  column->addWidget(satellite_meter_);
  column->addLayout(state);
}

void FixviewWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again, for instance after the window was hidden; the flag keeps the client
  // from being started a second time.
  if (!shown_once_) {
    shown_once_ = true;
    onFirstShown();
  }
}

void FixviewWindow::onFirstShown() {
  KeepOnScreen();
  client_->Start();
}

void FixviewWindow::KeepOnScreen() {
  if (screen() == nullptr) return;
  const QRect available = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  // With an available area from 0 to 399, a frame 161 wide at 356 goes to 399 - 161 = 238. The max
  // is applied last, so a frame wider than the area keeps its left edge in view.
  const int x = std::max(available.left(), std::min(frame.left(), available.right() - frame.width()));
  const int y = std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height()));
  if (x != frame.left() || y != frame.top()) move(x, y);
}

void FixviewWindow::onWindowDoubleClicked() { client_->ToggleDecimalDegreesMode(); }
void FixviewWindow::onLongitudeDoubleClicked() { client_->ToggleDecimalDegreesMode(); }
void FixviewWindow::onLatitudeDoubleClicked() { client_->ToggleDecimalDegreesMode(); }

void FixviewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // Double clicks on the other labels and the bar come here too; only the
  // background counts.
  if (childAt(event->position().toPoint()) == nullptr) onWindowDoubleClicked();
  event->accept();
}

bool FixviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == longitude_label_) {
      onLongitudeDoubleClicked();
      return true;
    }
    if (watched == latitude_label_) {
      onLatitudeDoubleClicked();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FixviewWindow::ShowClientState() {
  const ShownTexts& shown = client_->shown();
  // Latin-1 maps each byte to one character, so the degree sign, byte 0xB0, comes out right and no
  // byte is invalid.
  longitude_label_->setText(QString::fromLatin1(shown.pos_e));
  latitude_label_->setText(QString::fromLatin1(shown.pos_n));
  speed_label_->setText(QString::fromLatin1(shown.speed));
  utc_label_->setText(QString::fromLatin1(shown.utc));
  satellite_meter_->setPosition(shown.num_sats);
  state_label_->setText(QString::fromLatin1(client_->state_text()));
}

}  // namespace display
