#include "display/client/position_client.h"

#include <chrono>

#include "common/core/text_case.h"
#include "common/relay_link/port_address.h"

namespace display {
namespace {

constexpr qint64 kSocketReadAhead = 64 * 1024;
constexpr char kConnectedText[] = "connected";
constexpr char kClosedText[] = "connection closed";
constexpr char kNoPositionServerText[] = "not a position server";

}  // namespace

uint32_t SteadyTickCountMs() {
  const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count());
}

std::optional<std::string> StateTextFor(QAbstractSocket::SocketState state) {
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return kClosedText;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
      return "trying connection";
    case QAbstractSocket::ConnectedState:
      return kConnectedText;
    case QAbstractSocket::BoundState:
    case QAbstractSocket::ListeningState:
    case QAbstractSocket::ClosingState:
      break;
  }
  return std::nullopt;
}

std::string FailureTextFor(QAbstractSocket::SocketError error, const QString& error_string) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return "connection refused";
    case QAbstractSocket::HostNotFoundError:
      return "host not found";
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::UnknownSocketError:  // closed, but not by a failure
      return "";
    default:
      break;
  }
  std::string text = error_string.toLocal8Bit().toStdString();
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return "connection failed";
  return common::LowerCaseFirstLetter(text);
}

PositionClient::PositionClient(ViewerSettings settings, Options options, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      decimal_separator_(options.decimal_separator),
      decimal_degrees_(options.decimal_degrees),
      tick_count_ms_(std::move(options.tick_count_ms)),
      socket_(this),
      watchdog_timer_(this) {
  if (!tick_count_ms_) tick_count_ms_ = SteadyTickCountMs;
  // Qt reads no more than this from the kernel ahead of us; a peer that
  // floods is held back by TCP itself, and each read event is short.
  socket_.setReadBufferSize(kSocketReadAhead);
  watchdog_timer_.setInterval(options.watchdog_interval_ms);
  connect(&watchdog_timer_, &QTimer::timeout, this, &PositionClient::onWatchdogTimeout);
  connect(&socket_, &QAbstractSocket::stateChanged, this, &PositionClient::onSocketStateChanged);
  connect(&socket_, &QIODevice::readyRead, this, &PositionClient::onSocketReadyRead);
  connect(&socket_, &QAbstractSocket::errorOccurred, this, &PositionClient::onSocketError);
}

PositionClient::~PositionClient() {
  // No state texts for a window that is going away.
  socket_.disconnect(this);
  socket_.abort();
}

void PositionClient::Start() {
  watchdog_timer_.start();
  ConnectToRelay();
}

void PositionClient::ConnectToRelay() {
  if (socket_.state() != QAbstractSocket::UnconnectedState) return;
  const std::optional<uint16_t> port = relay_link::ParsePortNumber(settings_.server_port);
  const std::optional<std::string> address =
      relay_link::ParseHostAddress(settings_.server_address);
  if (!port || !address) {
    // An attempt that fails at once.
    SetFailureText(!port ? "usegps_port \"" + settings_.server_port + "\" is no port number"
                         : "usegps_addr \"" + settings_.server_address +
                               "\" is no host name or address");
    SetStateText(kClosedText);
    return;
  }
  dropped_ = false;
  socket_.connectToHost(QString::fromLatin1(*address), *port);
}

void PositionClient::onWatchdogTimeout() {
  const Watchdog::Actions actions =
      watchdog_.Tick(socket_.state() == QAbstractSocket::UnconnectedState, TickCount());
  if (actions.connect) ConnectToRelay();
  if (actions.timeout) SetStateText("timeout");
}

void PositionClient::onSocketStateChanged(QAbstractSocket::SocketState state) {
  // Qt keeps what it had read when the peer closed; the lines in it count.
  if (state == QAbstractSocket::UnconnectedState) {
    onSocketReadyRead();
    // Qt signals some failures before this state and some after it; the
    // socket knows its error either way, so the cause comes with the text.
    SetFailureText(FailureTextFor(socket_.error(), socket_.errorString()));
  }
  if (state == QAbstractSocket::ConnectedState) {
    server_.ConnectionOpened();
    watchdog_.ConnectionOpened(TickCount());
    SetFailureText("");
  }
  if (state == QAbstractSocket::UnconnectedState && dropped_) {
    SetStateText(kNoPositionServerText);
  } else if (std::optional<std::string> text = StateTextFor(state)) {
    SetStateText(*text);
  }
}

void PositionClient::onSocketReadyRead() {
  char buffer[2048];
  while (socket_.bytesAvailable() > 0) {
    const qint64 received = socket_.read(buffer, sizeof buffer);
    if (received <= 0) break;
    const std::vector<std::string> lines = server_.Append(std::string_view(buffer, received));
    // A server that has already gone is not answered.
    const std::string reply = server_.TakeReply();
    if (!reply.empty() && socket_.state() == QAbstractSocket::ConnectedState) {
      socket_.write(reply.data(), static_cast<qint64>(reply.size()));
    }
    for (const std::string& line : lines) {
      // A line is news of the server: "connected" again after a timeout,
      // shown together with what the line shows.
      bool changed = false;
      if (socket_.state() == QAbstractSocket::ConnectedState && state_text_ != kConnectedText) {
        state_text_ = kConnectedText;
        changed = true;
      }
      changed = ShowLine(line) || changed;
      if (server_.protocol() == ServerReader::Protocol::kNoPositionServer) {
        DropServer();
        return;
      }
      watchdog_.LineHandled(TickCount());
      if (changed) emit shownChanged();
    }
  }
}

void PositionClient::DropServer() {
  watchdog_.ServerDropped();
  dropped_ = true;
  socket_.abort();  // the state change shows "not a position server"
}

void PositionClient::onSocketError(QAbstractSocket::SocketError error) {
  // Whatever went wrong, the socket ends up closed, so that the watchdog
  // tries again; lines that had arrived are handled first.
  SetFailureText(FailureTextFor(error, socket_.errorString()));
  if (socket_.state() == QAbstractSocket::UnconnectedState) return;
  onSocketReadyRead();
  socket_.abort();
}

void PositionClient::ParseLine(std::string_view line) {
  if (ShowLine(line)) emit shownChanged();
}

bool PositionClient::ShowLine(std::string_view line) {
  const std::optional<relay_link::Record> record = server_.ReadLine(line);
  if (!record) return false;
  ShownTexts shown = RecordTexts(*record, decimal_degrees_, decimal_separator_);
  if (shown == shown_) return false;
  shown_ = std::move(shown);
  return true;
}

uint32_t PositionClient::TickCount() const { return tick_count_ms_(); }

const std::string& PositionClient::StateTextWithCause() const {
  if (state_text_ == kClosedText && !failure_text_.empty()) return failure_text_;
  return state_text_;
}

void PositionClient::SetFailureText(const std::string& text) {
  if (text == failure_text_) return;
  failure_text_ = text;
  if (state_text_ == kClosedText) emit shownChanged();
}

void PositionClient::SetStateText(const std::string& text) {
  if (text == state_text_) return;
  state_text_ = text;
  emit shownChanged();
}

}  // namespace display
