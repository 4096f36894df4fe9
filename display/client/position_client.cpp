#include "display/client/position_client.h"

#include <chrono>

namespace display {
namespace {

constexpr qint64 kSocketReadAhead = 64 * 1024;

}  // namespace

std::optional<std::string> StateTextFor(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return "connection closed";
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
      return "trying connection";
    case QAbstractSocket::ConnectedState:
      return "connected";
    case QAbstractSocket::BoundState:
    case QAbstractSocket::ListeningState:
    case QAbstractSocket::ClosingState:
      break;
  }
  return std::nullopt;
}

PositionClient::PositionClient(ViewerSettings settings, Options options, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      decimal_separator_(options.decimal_separator),
      decimal_degrees_(options.decimal_degrees),
      tick_count_ms_(std::move(options.tick_count_ms)),
      gps_data_(this),
      watchdog_timer_(this) {
  if (!tick_count_ms_) {
    tick_count_ms_ = [] {
      const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
      return static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count());
    };
  }
  // Qt reads no more than this from the kernel ahead of us; a peer that
  // floods is held back by TCP itself, and each read event is short.
  gps_data_.setReadBufferSize(kSocketReadAhead);
  watchdog_timer_.setInterval(options.watchdog_interval_ms);
  connect(&watchdog_timer_, &QTimer::timeout, this, &PositionClient::tmWatchDogTimer);
  connect(&gps_data_, &QAbstractSocket::stateChanged, this, &PositionClient::GpsDataChangeState);
  connect(&gps_data_, &QIODevice::readyRead, this, &PositionClient::GpsDataDataAvailable);
  connect(&gps_data_, &QAbstractSocket::errorOccurred, this, &PositionClient::GpsDataError);
}

PositionClient::~PositionClient() {
  // No state texts for a window that is going away.
  gps_data_.disconnect(this);
  gps_data_.abort();
}

void PositionClient::Start() {
  watchdog_timer_.start();
  OpenGps();
}

void PositionClient::OpenGps() {
  if (gps_data_.state() != QAbstractSocket::UnconnectedState) return;
  const std::optional<uint16_t> port = RelayPortNumber(settings_.relay_port);
  if (!port) {
    SetStateText("connection closed");  // an attempt that fails at once
    return;
  }
  gps_data_.connectToHost(QString::fromLatin1(settings_.relay_address), *port);
}

void PositionClient::tmWatchDogTimer() {
  const Watchdog::Actions actions =
      watchdog_.Tick(gps_data_.state() == QAbstractSocket::UnconnectedState, TickCount());
  if (actions.connect) OpenGps();
  if (actions.timeout) SetStateText("timeout");
}

void PositionClient::GpsDataChangeState(QAbstractSocket::SocketState state) {
  // Qt keeps what it had read when the peer closed; the lines in it count.
  if (state == QAbstractSocket::UnconnectedState) GpsDataDataAvailable();
  if (std::optional<std::string> text = StateTextFor(state)) SetStateText(*text);
}

void PositionClient::GpsDataDataAvailable() {
  char buffer[2048];
  while (gps_data_.bytesAvailable() > 0) {
    const qint64 received = gps_data_.read(buffer, sizeof buffer);
    if (received <= 0) break;
    for (const std::string& line : lines_.Append(std::string_view(buffer, received))) {
      ParseLine(line);
      watchdog_.LineHandled(TickCount());
    }
  }
}

void PositionClient::GpsDataError(QAbstractSocket::SocketError) {
  // Whatever went wrong, the socket ends up closed, so that the watchdog
  // tries again; lines that had arrived are handled first.
  if (gps_data_.state() == QAbstractSocket::UnconnectedState) return;
  GpsDataDataAvailable();
  gps_data_.abort();
}

void PositionClient::ParseLine(std::string_view line) {
  ShownTexts shown = display::ParseLine(line, decimal_degrees_, decimal_separator_);
  if (shown == shown_) return;
  shown_ = std::move(shown);
  emit shownChanged();
}

uint32_t PositionClient::TickCount() const { return tick_count_ms_(); }

void PositionClient::SetStateText(const std::string& text) {
  if (text == state_text_) return;
  state_text_ = text;
  emit shownChanged();
}

}  // namespace display
