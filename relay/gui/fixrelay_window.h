#pragma once
// FixrelayWindow: the relay's small always-on-top window. It shows two labels
// (lbNumConnections: the connections; lbStatus: satellites and time of the
// receiver) refreshed after every report while it is showing, and a third
// (lbListening) only while the relay
// cannot listen for clients: "not listening: port 2947 in use", or for
// another cause "not listening: port 80: the address is protected"; a
// fourth (lbJsonPort) while the JSON port cannot listen: "JSON port off:
// 127.0.0.1 port 2948: the bound address is already in use". The window
// grows by those lines then, and sits in the notification area when the
// desktop has one: minimising then hides the window and a double click on
// the icon brings it back. Without a notification area it minimises as any
// window does, so it can always be brought back. Closing it shuts the relay
// down, with the closing line to every client; closed() follows once the
// service has finished.
//
// The window only shows the service's state; the service outlives it.

#include <QLabel>
#include <QSystemTrayIcon>
#include <QWidget>

#include "relay/io/relay_service.h"

namespace relay {

class FixrelayWindow : public QWidget {
  Q_OBJECT

 public:
  // `settings_note` says which settings file and log folder are in use; it
  // is the labels' tool tip. `service` must outlive the window.
  // With `use_tray_icon` the window sits in the notification area (the
  // default when the desktop has one).
  FixrelayWindow(RelayService& service, const QString& settings_note, QWidget* parent = nullptr,
                 bool use_tray_icon = QSystemTrayIcon::isSystemTrayAvailable());

  bool HasTrayIcon() const { return tray_icon_ != nullptr; }

  // The texts of lbNumConnections and lbStatus for a state of the relay:
  // "no GPS attached" while neither a receiver nor the simulation feeds it,
  // otherwise "3 active connection(s)", with JSON clients "2 + 1 JSON
  // active connection(s)"; "8 visible Sats (123519.000)" while
  // the receiver is open, "simulation mode" without it in simulation, "".
  static QString ConnectionsText(const RelayService::ReportState& state);
  static QString StatusText(const RelayService::ReportState& state);

  // Shows a listening failure in a message box, and lbListening with it;
  // the relay runs on.
  void ShowListenError(const QString& message);

 signals:
  // The relay has been shut down through the window (its close button, the
  // icon's menu, or close()) and every client is gone; the program ends
  // then. A tool window, as the window is beside a notification icon, does
  // not end it by closing.
  void closed();

 protected:
  void changeEvent(QEvent* event) override;  // minimise into the notification area
  void closeEvent(QCloseEvent* event) override;

 private:
  void onReportSent();
  // Shows lbListening and lbJsonPort, sized to fit, while the service is
  // not listening on its port or the JSON port.
  void ShowListening();
  // Shows `label` with `text`, or hides it for an empty text; the window
  // grows to fit.
  void ShowLine(QLabel* label, const QString& text);
  void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
  void ShowFromTray();

  RelayService& service_;
  QLabel* connections_label_;  // lbNumConnections
  QLabel* status_label_;       // lbStatus
  QLabel* listening_label_;    // lbListening
  QLabel* json_port_label_;    // lbJsonPort
  QSystemTrayIcon* tray_icon_ = nullptr;
  bool closed_ = false;
};

}  // namespace relay
