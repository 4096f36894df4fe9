#pragma once
// The viewer's connection to its server: a TCP client socket and the
// watchdog timer, both on the thread that creates the client, and what the
// window shows of what comes in. The window and the print mode only read
// shown() and state_text() when shownChanged() fires.
//
// The server is the relay (its line protocol) or speaks gpsd's JSON
// protocol (gpsd, or the relay's JSON port); ServerReader tells them apart
// by the first line of each connection, cuts the lines and reads them.
// Received bytes are read 2048 at a time; the line buffer outlives
// connections. Nothing is sent to the relay; a JSON server is sent the
// WATCH command once, right after its first bytes. Every complete line
// counts for the watchdog, a JSON object that is ignored too.
//
// State text (lbGpsState), from Qt's socket states:
//   UnconnectedState                  "connection closed"
//   HostLookupState, ConnectingState  "trying connection" (a name lookup is
//                                     part of trying)
//   ConnectedState                    "connected"
//   BoundState, ListeningState,       unchanged (ClosingState is always
//   ClosingState                      followed by UnconnectedState)
// and from what the server sends, so that the text says what is so now:
//   "timeout"     from the watchdog: no complete line for more than 10 s,
//                 counted from the connection until its first line; again
//                 on every tick while it lasts, also after the connection
//                 has closed
//   "connected"   again with the next line that arrives
//   "not a position server"
//                 the first line of the connection belongs to neither
//                 protocol (ServerReader); the connection is closed at once
//                 and the text stays until the watchdog's next attempt,
//                 on its next tick whose count is a multiple of 10
// Qt has no state for an opened or an invalid socket, so "port opened" and
// "invalid" are never shown. Before the first attempt the text is "...".
//
// Failures: an attempt that fails (refused, name not found, no route) or a
// connection that ends leaves the socket closed, shown as "connection
// closed"; the watchdog tries again on its next tick whose count is a
// multiple of 10. Why it closed is kept apart (failure_text()) for the print
// mode, which has room to say it; the window's texts do not change for it.
// A port setting that is no port number 1 to 65535, or an address setting
// that is no host name or address (relay_link::ParsePortNumber,
// ParseHostAddress), makes every attempt fail the same way, without touching
// the network. A silent but open connection is never dropped.
//
// Not thread-safe; lives on one thread with an event loop.

#include <QAbstractSocket>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "display/core/parse_line.h"
#include "display/core/server_reader.h"
#include "display/core/viewer_settings.h"
#include "display/core/watchdog.h"

namespace display {

// Milliseconds of a steady clock, in 32 bits that wrap: the client's tick
// count unless its options give another.
uint32_t SteadyTickCountMs();

// Every text state_text() takes (so that a window can make room for each).
inline constexpr const char* kStateTexts[] = {
    "...", "trying connection", "connected", "connection closed", "timeout",
    "not a position server"};

// lbGpsState for a new socket state; nullopt where the text stays as it is.
std::optional<std::string> StateTextFor(QAbstractSocket::SocketState state);

// Why an attempt or a connection failed, in a few lower-case words for a
// terminal: "connection refused", "host not found", otherwise Qt's text for
// the error in lower case without its full stop ("network unreachable").
// The relay closing the connection is no failure, nor is an unknown error: "".
std::string FailureTextFor(QAbstractSocket::SocketError error, const QString& error_string);

class PositionClient : public QObject {
  Q_OBJECT

 public:
  struct Options {
    char decimal_separator = '.';  // the host's, for positions in decimal degrees
    bool decimal_degrees = false;  // decimal_degrees() at start
    int watchdog_interval_ms = 1000;
    // The millisecond tick count; unset: SteadyTickCountMs. Tests pass
    // their own.
    std::function<uint32_t()> tick_count_ms;
  };

  // Nothing happens until Start().
  PositionClient(ViewerSettings settings, Options options, QObject* parent = nullptr);
  ~PositionClient() override;

  // Starts the watchdog and makes the first connection attempt.
  void Start();

  // Starts a connection attempt to the relay if the socket is closed; in
  // any other state nothing happens.
  void ConnectToRelay();

  // One watchdog tick; the timer calls it, tests may too.
  void onWatchdogTimeout();

  // Handles one complete line, as if it had come from the server: the
  // labels only, never the state text.
  void ParseLine(std::string_view line);

  // Positions in decimal degrees (true) or degrees, minutes, seconds. A
  // change shows with the next position line.
  bool decimal_degrees() const { return decimal_degrees_; }
  void ToggleDecimalDegreesMode() { decimal_degrees_ = !decimal_degrees_; }

  const ShownTexts& shown() const { return shown_; }
  const std::string& state_text() const { return state_text_; }  // lbGpsState
  // Why the socket last closed (FailureTextFor, or that the port setting is
  // no port number); "" once a connection is made, and for a connection the
  // relay ended. Known by the time state_text() says "connection closed".
  const std::string& failure_text() const { return failure_text_; }
  // state_text(), with the failure in place of "connection closed" where one
  // is known: what the print mode shows.
  const std::string& StateTextWithCause() const;
  QAbstractSocket::SocketState socket_state() const { return socket_.state(); }
  ServerReader::Protocol server_protocol() const { return server_.protocol(); }
  const common::LineSplitter& lines() const { return server_.lines(); }
  const Watchdog& watchdog() const { return watchdog_; }

 signals:
  // shown() or state_text() now differ from what they were.
  void shownChanged();

 private slots:
  void onSocketStateChanged(QAbstractSocket::SocketState state);
  void onSocketReadyRead();
  void onSocketError(QAbstractSocket::SocketError error);

 private:
  uint32_t TickCount() const;
  // Reads `line` into shown(); true when that changed. Emits nothing.
  bool ShowLine(std::string_view line);
  // Closes the connection to a server that is no position server.
  void DropServer();
  void SetStateText(const std::string& text);
  void SetFailureText(const std::string& text);

  const ViewerSettings settings_;
  const char decimal_separator_;
  bool decimal_degrees_;
  std::function<uint32_t()> tick_count_ms_;

  QTcpSocket socket_;
  QTimer watchdog_timer_;
  ServerReader server_;  // the protocol, and the line buffer
  Watchdog watchdog_;    // WatchdogTicks, LastLineTick
  ShownTexts shown_ = InitialTexts();
  std::string state_text_ = "...";
  std::string failure_text_;
  bool dropped_ = false;  // the last connection was closed by DropServer
};

}  // namespace display
