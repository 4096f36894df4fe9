/*
 * Shows a relay service's state in a small window of fixed size, and turns closing that window
 * into shutting the service down. Every reportSent signal that finds the window showing makes it
 * fetch CurrentState(), which two static functions turn into label texts; listening failures are
 * read from the service separately. Closing runs the other way: closeEvent() calls Shutdown(), and
 * the service's finished signal comes out again as closed(). The tray icon is optional, and a null
 * pointer stands for its absence.
 */
#include "relay/gui/fixrelay_window.h"

#include "common/core/text_case.h"
#include "common/qt/program_icon.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

namespace relay {

FixrelayWindow::FixrelayWindow(RelayService& service, const QString& settings_note,
                               QWidget* parent, bool use_tray_icon)
    : QWidget(parent), service_(service) {
  setWindowTitle(QStringLiteral("Fixrelay"));
  setWindowIcon(common::ProgramIcon(QStringLiteral("fixrelay")));
  // CustomizeWindowHint drops the default decorations, so each wanted one is named; there is no
  // maximise button, as the size is fixed.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
  if (use_tray_icon) {
    // The icon stands for the relay; a tool window keeps it off the taskbar.
    flags |= Qt::Tool;
    tray_icon_ = new QSystemTrayIcon(common::ProgramIcon(QStringLiteral("fixrelay")), this);
    tray_icon_->setToolTip(QStringLiteral("Fixrelay"));
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show"), this, &FixrelayWindow::ShowFromTray);
    // Quit closes the window instead of ending the application, so it takes the same path through
    // closeEvent() and the clients get their closing line.
    menu->addAction(tr("Quit"), this, &QWidget::close);
    tray_icon_->setContextMenu(menu);
    connect(tray_icon_, &QSystemTrayIcon::activated, this, &FixrelayWindow::onTrayIconActivated);
    tray_icon_->show();
  }
  setWindowFlags(flags);

  connections_label_ = new QLabel(QStringLiteral("..."), this);
  // The screenshot program and the tests find the labels by these object names.
  connections_label_->setObjectName(QStringLiteral("lbNumConnections"));
  status_label_ = new QLabel(QStringLiteral("..."), this);
  status_label_->setObjectName(QStringLiteral("lbStatus"));
  listening_label_ = new QLabel(this);
  listening_label_->setObjectName(QStringLiteral("lbListening"));
  // The line carries text from the settings and from error reasons; as plain text it is never
  // taken for markup.
  listening_label_->setTextFormat(Qt::PlainText);
  listening_label_->hide();
  json_port_label_ = new QLabel(this);
  json_port_label_->setObjectName(QStringLiteral("lbJsonPort"));
  json_port_label_->setTextFormat(Qt::PlainText);
  json_port_label_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 4);
  layout->setSpacing(2);
  layout->addWidget(connections_label_);
  layout->addWidget(status_label_);
  layout->addWidget(listening_label_);
  layout->addWidget(json_port_label_);
  setToolTip(settings_note);
  // Room for the longest texts, e.g. "10 + 32 JSON active connection(s)" and
  // "12 visible Sats (123519.000)", so the window never changes its size.
  const QFontMetrics metrics(font());
  const int text_width =
      qMax(metrics.horizontalAdvance(QStringLiteral("12 visible Sats (000000.000)")),
           metrics.horizontalAdvance(QStringLiteral("10 + 32 JSON active connection(s)")));
  // The margins take 10 of the 12 pixels. A text 200 wide gives a window 212 wide; up to 132 the
  // minimum of 144 holds.
  setFixedSize(qMax(144, text_width + 12), qMax(37, sizeHint().height()));

  connect(&service_, &RelayService::reportSent, this, &FixrelayWindow::onReportSent);
  connect(&service_, &RelayService::finished, this, &FixrelayWindow::closed);
}

void FixrelayWindow::ShowListenError(const QString& message) {
  // The line comes first because the message box blocks here until it is answered.
  ShowListening();
  QMessageBox::critical(this, QStringLiteral("Fixrelay"), message);
}

namespace {

// "The address is protected." as the rest of a line: "the address is protected".
QString AsLineEnd(QString reason) {
  if (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
  return QString::fromStdString(common::LowerCaseFirstLetter(reason.toStdString()));
}

}  // namespace

void FixrelayWindow::ShowListening() {
  const std::optional<RelayService::NotListening>& failure = service_.listen_failure();
  QString text;
  if (failure) {
    const QString port = QString::fromStdString(failure->port);
    // The two-argument arg() fills both places in one pass, so a percent sign in the port text is
    // not taken for a place marker. The port need not be a number: "gps" gives "not listening:
    // port gps: ...".
    text = failure->port_in_use
               ? QStringLiteral("not listening: port %1 in use").arg(port)
               : QStringLiteral("not listening: port %1: %2")
                     .arg(port, AsLineEnd(QString::fromStdString(failure->reason)));
  }
  // With no failure the text is empty, which hides the line again once the cause is gone.
  ShowLine(listening_label_, text);
  // "JSON port off: 127.0.0.1 port 2948: the bound address is already in use".
  const std::optional<RelayService::JsonPortOff>& off = service_.json_port_off();
  ShowLine(json_port_label_,
           off ? QStringLiteral("JSON port off: %1: %2")
                     .arg(QString::fromStdString(off->where),
                          AsLineEnd(QString::fromStdString(off->reason)))
               : QString());
}

void FixrelayWindow::ShowLine(QLabel* label, const QString& text) {
  if (text.isEmpty()) {
    label->hide();
    return;
  }
  // An unchanged line is left alone at each report. Hiding keeps the old text, so visibility is
  // checked too, or a failure that returns would stay hidden. isVisibleTo() ignores whether the
  // window itself is showing.
  if (label->text() == text && label->isVisibleTo(this)) return;
  label->setText(text);
  label->show();
  // The window's size is fixed; it grows by this line, and wider if needed.
  const int text_width = fontMetrics().horizontalAdvance(text);
  // Makes the layout count the newly shown label at once, before sizeHint() is read.
  layout()->activate();
  // Only ever grows: at width 212 a text of 300 gives 312, and a later one of 100 leaves it at
  // 312.
  setFixedSize(qMax(width(), text_width + 12), qMax(height(), sizeHint().height()));
}

void FixrelayWindow::onReportSent() {
  if (!isVisible() || isMinimized()) return;  // refreshed by the next report once shown
  const RelayService::ReportState state = service_.CurrentState();
  connections_label_->setText(ConnectionsText(state));
  status_label_->setText(StatusText(state));
  ShowListening();
}

QString FixrelayWindow::ConnectionsText(const RelayService::ReportState& state) {
  // Checked before the counts, so clients that are connected without any source are not shown.
  if (!state.receiver_open && !state.simulation) return QStringLiteral("no GPS attached");
  if (state.json_connections == 0) {
    return QStringLiteral("%1 active connection(s)").arg(state.active_connections);
  }
  return QStringLiteral("%1 + %2 JSON active connection(s)")
      .arg(state.active_connections)
      .arg(state.json_connections);
}

QString FixrelayWindow::StatusText(const RelayService::ReportState& state) {
  // An open receiver wins over simulation when both are set.
  if (state.receiver_open) {
    return QStringLiteral("%1 visible Sats (%2)")
        .arg(state.satellites)
        .arg(QString::fromLatin1(state.utc_time.c_str()));
  }
  return state.simulation ? QStringLiteral("simulation mode") : QString();
}

void FixrelayWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_icon_ != nullptr) {
    // The hide waits for the next turn of the event loop, so that the state change is finished
    // first.
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void FixrelayWindow::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
}

void FixrelayWindow::ShowFromTray() {
  // Clears the minimised bit alone and before show(), which would otherwise bring the window back
  // minimised.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void FixrelayWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;  // a second close while the clients are told good-bye
  // Set before Shutdown(), so a close that arrives during it returns early and the service is shut
  // down once.
  closed_ = true;
  if (tray_icon_ != nullptr) tray_icon_->hide();
  service_.Shutdown();
}

}  // namespace relay
