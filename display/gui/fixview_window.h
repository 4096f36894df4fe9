#pragma once
// FixviewWindow (object name fmFixview), the viewer's window: a small
// fixed-size window that stays on top of all others and shows what its
// PositionClient reports: longitude (lbPosE), latitude (lbPosN), speed over
// ground (lbSpeed), UTC time (lbUtc), satellites on a 10-segment bar
// (lmNumSats) and the connection (lbGpsState).
//
// It holds no state of its own: labels are set from the client whenever the
// client signals a change, texts decoded as Latin-1 and shown as plain text
// (a line from the wire is never taken for markup). The first time the window
// is shown it starts the client (onFirstShown). A double click on the window's
// background or on either position label switches the client between
// degrees-minutes-seconds and decimal degrees; the labels change with the
// next position line.
//
// The size is at least 151 x 147 pixels, more where the fixed-width font
// needs it, so that 12 characters ("W 179.99999°") fit the position labels
// and a receiver's time with up to three decimals ("102131.000") the time
// label. Lives on the GUI thread.

#include <QWidget>

class QLabel;

namespace common {
class LedMeter;
}

namespace display {

class PositionClient;

class FixviewWindow : public QWidget {
  Q_OBJECT

 public:
  // `client` must outlive the window.
  explicit FixviewWindow(PositionClient* client, QWidget* parent = nullptr);

  // Each switches the position format (see above).
  void onWindowDoubleClicked();
  void onLongitudeDoubleClicked();
  void onLatitudeDoubleClicked();

 protected:
  void showEvent(QShowEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The labels of the position, the speed and the time, as wide as their
  // widest text.
  void MakeValueLabels();
  // The values in a grid above the satellites' bar and the state.
  void LayOutWidgets(QLabel* state_caption);
  void onFirstShown();
  // Moves the window inside its screen's available area when its place
  // (left 356, top 120) lies partly outside it, as on a small screen.
  void KeepOnScreen();
  // Sets every label and the bar from the client.
  void ShowClientState();

  PositionClient* const client_;
  bool shown_once_ = false;
  QLabel* longitude_label_;
  QLabel* latitude_label_;
  QLabel* speed_label_;
  QLabel* utc_label_;
  common::LedMeter* satellite_meter_;
  QLabel* state_label_;
};

}  // namespace display
