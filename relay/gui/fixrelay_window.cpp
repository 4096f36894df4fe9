#include "relay/gui/fixrelay_window.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace relay {

QIcon FixrelayIcon() {
  QIcon icon;
  for (int size : {16, 32, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(0x20, 0x40, 0x80), s / 12));
    painter.setBrush(QColor(0xd8, 0xe8, 0xff));
    painter.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    painter.setPen(QPen(QColor(0x20, 0x40, 0x80), s / 16));
    painter.drawLine(QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.82));
    painter.drawLine(QPointF(s * 0.18, s * 0.5), QPointF(s * 0.82, s * 0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x20, 0x20));
    painter.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.14, s * 0.14);
    icon.addPixmap(pixmap);
  }
  return icon;
}

TfmFixrelay::TfmFixrelay(RelayService& service, const QString& settings_note, QWidget* parent)
    : QWidget(parent), service_(service) {
  setWindowTitle(QStringLiteral("Fixrelay"));
  setWindowIcon(FixrelayIcon());
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    // The icon stands for the relay; a tool window keeps it off the taskbar.
    flags |= Qt::Tool;
    tray_icon_ = new QSystemTrayIcon(FixrelayIcon(), this);
    tray_icon_->setToolTip(QStringLiteral("Fixrelay"));
    auto* menu = new QMenu(this);
    menu->addAction(tr("Show"), this, &TfmFixrelay::ShowFromTray);
    menu->addAction(tr("Quit"), this, &QWidget::close);
    tray_icon_->setContextMenu(menu);
    connect(tray_icon_, &QSystemTrayIcon::activated, this, &TfmFixrelay::TaskbarEvent);
    tray_icon_->show();
  }
  setWindowFlags(flags);

  lbNumConnections = new QLabel(QStringLiteral("..."), this);
  lbStatus = new QLabel(QStringLiteral("..."), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 4);
  layout->setSpacing(2);
  layout->addWidget(lbNumConnections);
  layout->addWidget(lbStatus);
  setToolTip(settings_note);
  // Room for the longest texts, e.g. "10 active connection(s)" and
  // "12 visible Sats (123519.000)", so the window never changes its size.
  const QFontMetrics metrics(font());
  const int text_width = metrics.horizontalAdvance(QStringLiteral("12 visible Sats (000000.000)"));
  setFixedSize(qMax(144, text_width + 12), qMax(37, sizeHint().height()));

  connect(&service_, &RelayService::ReportSent, this, &TfmFixrelay::SendDataLabels);
}

void TfmFixrelay::ShowListenError(const QString& message) {
  QMessageBox::critical(this, QStringLiteral("Fixrelay"), message);
}

void TfmFixrelay::SendDataLabels() {
  if (!isVisible() || isMinimized()) return;  // refreshed by the next report once shown
  lbNumConnections->setText(service_.NumConnectionsText());
  lbStatus->setText(service_.StatusText());
}

void TfmFixrelay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_icon_ != nullptr) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

void TfmFixrelay::TaskbarEvent(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) ShowFromTray();
}

void TfmFixrelay::ShowFromTray() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TfmFixrelay::closeEvent(QCloseEvent* event) {
  service_.Shutdown();
  if (tray_icon_ != nullptr) tray_icon_->hide();
  event->accept();
}

}  // namespace relay
