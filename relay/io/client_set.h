#pragma once
// ClientSet: the connected clients of one of the relay's TCP ports, and what
// both ports do with them alike.
//
// Places: at most `capacity` clients, each in a slot, the lowest free one
// first. A client that finds no place is refused: it gets its refusal
// bytes and is closed once they are written, or cut kCloseTimeoutMs later
// when it does not read them.
//
// Sending: no output waits for a slow client. Before each piece the client's
// unsent bytes (relay/io/unsent_bytes.h) go to its OutputStall
// (relay/core/output_stall.h); a client that has stopped reading, or whose
// backlog grows past max_unsent_bytes with the piece, is released with the
// reason "stopped reading". With `flush_each_send` every piece is handed to
// the kernel at once instead of at the event loop's next turn.
//
// Releasing: a client leaves its place when its socket closes ("closed"),
// fails (the socket's error text), stalls, or when its service releases it.
// Its socket is cut, or closed once its output is written, and deleted later;
// the client's object stays, marked released, until the event loop's next
// turn, so that a call that holds it never touches freed memory (a
// socket's write or flush can report the connection closed at once). The
// service hears of each release through the handler given at construction,
// after the place is free, except while the set is closing.
//
// Closing: CloseAll() says good-bye to every client and calls back once the
// last one is gone, or kCloseTimeoutMs later with the rest cut.
//
// Lives on the thread of its owner, whose event loop serves the sockets; the
// owner must outlive the set.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "relay/core/output_stall.h"

namespace relay {

// What the set keeps of a client; a service derives its own client type
// from it to keep more.
struct ClientConnection {
  virtual ~ClientConnection() = default;
  QTcpSocket* socket = nullptr;
  QString peer;  // "127.0.0.1:50312", kept for the messages after it left
  int slot = 0;
  OutputStall stall{OutputStall::Limits{}};
  bool released = false;  // gone; the object waits for the event loop
};

class ClientSet {
 public:
  static constexpr int kCloseTimeoutMs = 2000;

  struct Config {
    int capacity = 10;
    OutputStall::Limits limits;
    bool flush_each_send = false;
  };
  // Told of a client that left its place, for `reason`.
  using ReleaseHandler = std::function<void(const ClientConnection& client, const QString& reason)>;

  // `owner` is the context of the sockets' connections and outlives the set.
  ClientSet(QObject* owner, Config config, ReleaseHandler on_release);
  ~ClientSet();  // cuts and deletes the sockets of the clients still placed
  ClientSet(const ClientSet&) = delete;
  ClientSet& operator=(const ClientSet&) = delete;

  int Count() const;
  bool Full() const { return Count() >= config_.capacity; }
  // Milliseconds of the set's steady clock, the one its stalls are timed by.
  int64_t NowMs() const { return clock_.elapsed(); }

  // Places `socket` in the lowest free slot as a new `Client` (derived from
  // ClientConnection) and releases it when the socket closes or fails.
  // REQUIRES: !Full().
  template <typename Client>
  Client* Add(QTcpSocket* socket, const QString& peer) {
    auto client = std::make_unique<Client>();
    Client* added = client.get();
    Place(std::move(client), socket, peer);
    return added;
  }

  // The placed clients in slot order, as a copy: a send may release any.
  template <typename Client = ClientConnection>
  std::vector<Client*> Clients() const {
    std::vector<Client*> clients;
    for (const std::unique_ptr<ClientConnection>& client : slots_) {
      if (client != nullptr) clients.push_back(static_cast<Client*>(client.get()));
    }
    return clients;
  }

  // Writes `bytes` to a socket that gets no place and closes it after them.
  static void Refuse(QTcpSocket* socket, std::string_view bytes);

  // Queues `bytes` for the client; false when it is gone: released before,
  // closed during the write, or released now for not reading.
  bool Send(ClientConnection* client, std::string_view bytes);

  // Frees the client's place. Its socket is cut, or with `let_output_out`
  // closed once its output is written (for at most kCloseTimeoutMs).
  // Releasing a released client does nothing.
  void Release(ClientConnection* client, const QString& reason, bool let_output_out = false);

  // Writes `last_bytes` to every client and closes each connection once its
  // output is written; a client not connected any more is cut at once.
  // Releases are not told from here on. `closed` is called from the event
  // loop when no client is left, or after kCloseTimeoutMs with the rest cut.
  void CloseAll(std::string_view last_bytes, std::function<void()> closed);
  // Cuts every client still placed, without a word, and stops the close
  // timer.
  void CutAll();

 private:
  void Place(std::unique_ptr<ClientConnection> client, QTcpSocket* socket, const QString& peer);
  // Once the set is closing and empty, `closed_` is due.
  void NoteClosedWhenEmpty();

  QObject* owner_;
  Config config_;
  ReleaseHandler on_release_;
  std::vector<std::unique_ptr<ClientConnection>> slots_;  // index = slot; null = free
  std::vector<std::unique_ptr<ClientConnection>> released_;  // deleted at the next turn
  QElapsedTimer clock_;
  QTimer close_timer_;  // bounds CloseAll
  std::function<void()> closed_;
  bool closing_ = false;
};

}  // namespace relay
