#pragma once
// The clients of the relay's JSON port in relay_soak, driven from the soak's
// own loop (it polls their descriptors with its own and hands each JSON
// line of the relay's standard error here):
//   churners    connect, send one request line (every kind, two on a line
//               among them) and close or reset (SO_LINGER 0) at once, or
//               once the VERSION greeting came; about kChurnPerSecond;
//   watchers    ?WATCH json; stay 60 to 600 s, kWatchers at a time; each
//               must get a TPV for every pair written while it watched;
//   stallers    SO_RCVBUF 2048, ?WATCH json and nmea, never read a byte:
//               the relay must drop them ("stopped reading"), kStallers at
//               a time; the time from the request to the drop is measured;
//   slowloris   a byte a second of a request that never ends: the relay must
//               answer ERROR and close within its 10 s for a request;
//               kSlowloris at a time, and every 90 to 180 s a wave of them
//               that takes every free place and two more;
//   newcomers   connect every 10 s (every second while places are short),
//               must get VERSION, and leave: the time a newcomer is refused
//               at most is the longest anyone is shut out.
// Every client is matched to the relay's lines by its port: per port, in
// the order of the connections, since a port freed by a reset can be taken
// again before the relay has said good-bye to the last one on it. A client
// that left before the relay took it from its queue has no address by then,
// and the relay names it ":0": such lines are counted apart.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/json_watchers.h"
#include "bench/relay_harness.h"

namespace bench {

class SoakJsonClients {
 public:
  static constexpr int kPlaces = 32;  // the relay's JSON clients at most
  static constexpr int kChurnPerSecond = 100;
  static constexpr int kMaxChurning = 6;  // churners open at once
  static constexpr int kWatchers = 3;
  static constexpr int kStallers = 2;
  static constexpr int kSlowloris = 3;
  static constexpr int kStallerReceiveBuffer = 2048;
  static constexpr int kStallerSegment = 536;
  // Faults: the relay's bounds are 64 KiB or 30 s for a staller, 10 s (and
  // its 1 s housekeeping) for a request.
  static constexpr auto kDropLimit = std::chrono::seconds(120);
  static constexpr auto kSlowlorisLimit = std::chrono::seconds(30);
  static constexpr auto kAnswerTimeout = std::chrono::seconds(5);
  static constexpr auto kWatchEndMargin = std::chrono::milliseconds(500);
  static constexpr auto kNamelessAfter = std::chrono::seconds(2);

  enum class Kind { kChurner, kWatcher, kStaller, kSlowloris, kNewcomer };
  static constexpr int kKinds = 5;
  static constexpr std::array<const char*, kKinds> kKindNames = {"churners", "watchers", "stallers",
                                                                 "slowloris", "newcomers"};

  // The relay's JSON port; pair k's sentences carry the time of day
  // first_pair_ms + k * pair_step_ms.
  SoakJsonClients(uint16_t port, uint64_t seed, int pair_count, long first_pair_ms, long pair_step_ms)
      : port_(port), rng_(seed), first_pair_ms_(first_pair_ms), pair_step_ms_(pair_step_ms),
        written_at_(static_cast<size_t>(pair_count)) {}
  SoakJsonClients(const SoakJsonClients&) = delete;
  SoakJsonClients& operator=(const SoakJsonClients&) = delete;
  ~SoakJsonClients() {
    for (JsonClient* c : open_) ::close(c->fd);
  }

  // The load: clients come and go while it is on.
  void StartLoad(Clock::time_point now) {
    load_ = true;
    load_start_ = now;
    next_churn_ = now + std::chrono::seconds(2);
    next_newcomer_ = now + std::chrono::seconds(5);
    next_wave_ = now + Secs(90, 180);
  }
  void EndLoad(Clock::time_point now) {
    load_ = false;
    load_end_ = now;
  }
  void PairWritten(int k, Clock::time_point at) { written_at_[static_cast<size_t>(k)] = at; }

  // New clients, leaves and timeouts; then the descriptors to poll, added
  // at the end of `fds`, and what the poll found in them.
  void Tend(Clock::time_point now);
  void AddPollFds(std::vector<pollfd>& fds);
  void Polled(const std::vector<pollfd>& fds, Clock::time_point now);
  // A line of the relay's standard error; false when it is not about a JSON
  // client.
  bool RelayLine(const StderrLine& line);

  // After the load: every client leaves; released once the relay said so.
  void LeaveAll(Clock::time_point now);
  bool AllReleased() const;
  // The relay at rest after the load, for Report().
  void NoteRest() {
    rest_released_ = AllReleased();
    rest_count_ = relay_count_;
  }
  int relay_count() const { return relay_count_; }
  // A newcomer now, after the load; answered once it got VERSION, done
  // once it got that, the refusal or an end.
  void StartProbe() { probe_ = Start(Kind::kNewcomer); }
  bool ProbeAnswered() const { return probe_ != nullptr && probe_->versioned; }
  bool ProbeDone() const { return probe_ == nullptr || probe_->done || probe_->versioned || probe_->refused; }

  // Running counts for the soak's rows.
  long churns() const { return counts_[Index(Kind::kChurner)]; }
  long staller_drops() const { return staller_drops_; }
  long slowloris_closes() const { return slowloris_closes_; }

  // Prints the figures of the run and whether each target was met.
  void Report(bool relay_alive) const;

 private:
  enum class ChurnEnd { kCloseAtOnce, kResetAtOnce, kCloseAfterVersion, kResetAfterVersion };
  static constexpr std::array<const char*, 4> kChurnEndNames = {
      "closed at once", "reset at once", "closed after VERSION", "reset after VERSION"};
  static constexpr std::array<const char*, 7> kRequests = {
      "?VERSION;\n",
      "?DEVICES;\n",
      "?POLL;\n",
      "?WATCH={\"enable\":true,\"json\":true};\n",
      "?WATCH={\"enable\":true,\"nmea\":true};\n",
      "?VERSION;?VERSION;\n",
      "?WATCH={\"enable\":true,\"json\":true};?POLL;\n"};
  static constexpr std::string_view kNeverEnding = "?WATCH={\"enable\":true,\"json\":true,\"nmea\":false};";

  struct JsonClient {
    int id = 0;
    Kind kind = Kind::kChurner;
    int fd = -1;
    uint16_t port = 0;
    bool connecting = true;
    bool done = false;
    bool closed_by_relay = false;
    bool in_wave = false;
    Clock::time_point started{}, connected{}, ended{}, leave_at = Clock::time_point::max();
    std::string pending;
    bool versioned = false;
    bool refused = false;      // "Too many clients"
    bool error_seen = false;   // any other ERROR
    long other_lines = 0;
    // Churners.
    ChurnEnd end = ChurnEnd::kCloseAtOnce;
    int request = 0;
    // Watchers: from their WATCH answer on, a TPV per pair.
    Clock::time_point watching_since{};
    std::vector<char> got;
    long repeated = 0;
    // Stallers: the request sent, never read from then on.
    Clock::time_point stalled_at{};
    // Slowloris.
    size_t sent = 0;
    Clock::time_point first_byte{}, next_byte{};
    // The relay's lines.
    bool relay_accepted = false;
    bool relay_refused = false;
    bool relay_released = false;
    Clock::time_point relay_released_at{};
    std::string release_reason;
  };

  static int Index(Kind kind) { return static_cast<int>(kind); }
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  int UniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  Clock::duration Secs(double low, double high) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Uniform(low, high)));
  }
  int OpenOf(Kind kind) const {
    return static_cast<int>(std::count_if(open_.begin(), open_.end(), [kind](const JsonClient* c) {
      return c->kind == kind && !c->done && !c->in_wave;
    }));
  }

  JsonClient* Start(Kind kind);
  void Spawn(Clock::time_point now);
  void OnConnected(JsonClient& c, Clock::time_point now);
  void Read(JsonClient& c, Clock::time_point now);
  void OnLine(JsonClient& c, std::string_view line, Clock::time_point now);
  void SendByte(JsonClient& c, Clock::time_point now);
  void Send(JsonClient& c, std::string_view bytes);
  void Close(JsonClient& c, Clock::time_point now, bool reset = false);
  void OnEnded(JsonClient& c, Clock::time_point now);
  void NewcomerAnswered(const JsonClient& c, Clock::time_point now);
  JsonClient* Match(uint16_t port, bool accepted, bool released);
  // What the watchers missed of the pairs written while they watched.
  struct WatchLosses {
    long expected = 0, lost = 0, repeated = 0, other = 0;
    long dropped = 0;  // closed by the relay during the load
    int watchers_losing = 0;
    std::vector<std::string> examples;
  };
  WatchLosses CountLosses() const;
  void PrintClients() const;

  uint16_t port_;
  std::mt19937_64 rng_;
  long first_pair_ms_;
  long pair_step_ms_;
  std::vector<Clock::time_point> written_at_;  // per pair; epoch: not yet
  bool load_ = false;
  Clock::time_point load_start_{}, load_end_ = Clock::time_point::max();
  Clock::time_point next_churn_{}, next_newcomer_{}, next_wave_{}, next_staller_{};
  bool places_short_ = false;  // a newcomer was refused and none got a place since
  Clock::time_point short_since_{};

  std::vector<std::unique_ptr<JsonClient>> clients_;
  std::vector<JsonClient*> open_;
  size_t polled_from_ = 0;
  std::vector<JsonClient*> polled_;
  std::unordered_map<uint16_t, std::deque<JsonClient*>> by_port_;
  JsonClient* probe_ = nullptr;

  // Figures.
  std::array<long, kKinds> counts_{};
  std::array<long, 4> churn_ends_{};
  long connect_failures_ = 0;
  std::string connect_failure_text_;
  long unanswered_ = 0;
  long staller_drops_ = 0;
  long stallers_not_dropped_ = 0;
  std::vector<double> drop_seconds_;
  long slowloris_closes_ = 0;  // with ERROR, by the relay
  long slowloris_faults_ = 0;  // closed without ERROR, or not within kSlowlorisLimit
  std::vector<double> slowloris_seconds_;
  int waves_ = 0;
  long wave_clients_ = 0;
  long newcomers_found_ = 0;
  long newcomers_refused_ = 0;
  double longest_shut_out_s_ = 0;
  long refused_by_kind_[kKinds] = {};
  long unmatched_ = 0;
  long nameless_accepted_ = 0, nameless_released_ = 0, nameless_refused_ = 0;  // named ":0"
  std::vector<std::string> unmatched_lines_;  // the first few
  std::map<std::string, long> reasons_;
  int relay_count_ = 0;
  bool rest_released_ = false;
  int rest_count_ = -1;
};

// ---- clients ---------------------------------------------------------------

inline SoakJsonClients::JsonClient* SoakJsonClients::Start(Kind kind) {
  const bool staller = kind == Kind::kStaller;
  const common::StatusOr<LoopbackConnection> connection =
      StartConnect(port_, staller ? kStallerReceiveBuffer : 0, staller ? kStallerSegment : 0);
  if (!connection.ok()) {
    ++connect_failures_;
    connect_failure_text_ = connection.status().message();
    return nullptr;
  }
  auto owned = std::make_unique<JsonClient>();
  JsonClient& c = *owned;
  c.id = static_cast<int>(clients_.size()) + 1;
  c.kind = kind;
  c.fd = connection->fd;
  c.started = Clock::now();
  c.port = connection->local_port;
  if (kind == Kind::kChurner) {
    c.end = static_cast<ChurnEnd>(UniformInt(0, 3));
    c.request = UniformInt(0, static_cast<int>(kRequests.size()) - 1);
    ++churn_ends_[static_cast<size_t>(c.end)];
  }
  if (kind == Kind::kWatcher) c.got.assign(written_at_.size(), 0);
  ++counts_[Index(kind)];
  std::deque<JsonClient*>& on_port = by_port_[c.port];
  // One we closed long ago that the relay never named was one it named ":0".
  std::erase_if(on_port, [&](const JsonClient* old) {
    return old->done && !old->relay_accepted && c.started - old->ended > kNamelessAfter;
  });
  on_port.push_back(&c);
  clients_.push_back(std::move(owned));
  open_.push_back(&c);
  if (connection->connected) OnConnected(c, c.started);
  return &c;
}

inline void SoakJsonClients::Send(JsonClient& c, std::string_view bytes) {
  ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

inline void SoakJsonClients::OnConnected(JsonClient& c, Clock::time_point now) {
  c.connecting = false;
  c.connected = now;
  switch (c.kind) {
    case Kind::kChurner:
      if (c.end == ChurnEnd::kCloseAtOnce || c.end == ChurnEnd::kResetAtOnce) {
        Send(c, kRequests[static_cast<size_t>(c.request)]);
        Close(c, now, c.end == ChurnEnd::kResetAtOnce);
      }
      break;  // the others wait for VERSION
    case Kind::kWatcher:
      Send(c, "?WATCH={\"enable\":true,\"json\":true};\n");
      break;
    case Kind::kStaller:
      Send(c, "?WATCH={\"enable\":true,\"json\":true,\"nmea\":true};\n");
      c.stalled_at = now;
      c.leave_at = now + kDropLimit;
      break;
    case Kind::kSlowloris:
      c.next_byte = now + std::chrono::seconds(1);
      break;
    case Kind::kNewcomer:
      break;
  }
}

inline void SoakJsonClients::Close(JsonClient& c, Clock::time_point now, bool reset) {
  if (c.done) return;
  if (reset) {
    const linger hard{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  ::close(c.fd);
  c.fd = -1;
  c.ended = now;
  c.done = true;
}

inline void SoakJsonClients::OnEnded(JsonClient& c, Clock::time_point now) {
  if (c.done) return;
  c.closed_by_relay = true;
  Close(c, now);
  if (c.kind == Kind::kSlowloris && !c.refused && c.first_byte != Clock::time_point{}) {
    if (c.error_seen) {
      ++slowloris_closes_;
      slowloris_seconds_.push_back(Seconds(now - c.first_byte));
    } else {
      ++slowloris_faults_;
    }
  }
}

inline void SoakJsonClients::NewcomerAnswered(const JsonClient& c, Clock::time_point now) {
  if (c.versioned) {
    ++newcomers_found_;
    if (places_short_) longest_shut_out_s_ = std::max(longest_shut_out_s_, Seconds(now - short_since_));
    places_short_ = false;
  } else {
    ++newcomers_refused_;
    if (!places_short_) short_since_ = c.started;
    places_short_ = true;
  }
}

inline void SoakJsonClients::OnLine(JsonClient& c, std::string_view line, Clock::time_point now) {
  if (line.find("\"class\":\"VERSION\"") != std::string_view::npos) {
    const bool first = !c.versioned;
    c.versioned = true;
    if (!first) return;
    if (c.kind == Kind::kNewcomer) {
      NewcomerAnswered(c, now);
      Close(c, now);
    } else if (c.kind == Kind::kChurner) {
      Send(c, kRequests[static_cast<size_t>(c.request)]);
      Close(c, now, c.end == ChurnEnd::kResetAfterVersion);
    }
    return;
  }
  if (line.find("\"class\":\"ERROR\"") != std::string_view::npos) {
    if (line.find("Too many clients") != std::string_view::npos) {
      c.refused = true;
      if (c.kind == Kind::kNewcomer) NewcomerAnswered(c, now);
    } else {
      c.error_seen = true;
    }
    return;
  }
  if (c.kind != Kind::kWatcher) return;
  if (line.find("\"class\":\"WATCH\"") != std::string_view::npos) {
    if (c.watching_since == Clock::time_point{}) {
      c.watching_since = now;
      c.leave_at = now + Secs(60, 600);
    }
    return;
  }
  const long ms = TpvTimeOfDayMs(line);
  if (ms < 0) {
    if (line.find("\"class\":\"TPV\"") != std::string_view::npos) ++c.other_lines;
    return;
  }
  const long offset = ms - first_pair_ms_;
  if (offset < 0 || offset % pair_step_ms_ != 0 || offset / pair_step_ms_ >= static_cast<long>(c.got.size())) {
    ++c.other_lines;
    return;
  }
  char& got = c.got[static_cast<size_t>(offset / pair_step_ms_)];
  if (got) ++c.repeated;
  got = 1;
}

inline void SoakJsonClients::Read(JsonClient& c, Clock::time_point now) {
  bool closed = false;
  ReceiveLines(c.fd, "\n", c.pending, closed, [&](std::string_view line, Clock::time_point at) {
    if (!c.done) OnLine(c, line, at);
  });
  if (c.pending.size() > 65536) {
    ++c.other_lines;
    c.pending.clear();
  }
  if (closed) OnEnded(c, now);
}

inline void SoakJsonClients::SendByte(JsonClient& c, Clock::time_point now) {
  if (c.sent >= kNeverEnding.size()) return;
  if (::send(c.fd, kNeverEnding.data() + c.sent, 1, MSG_NOSIGNAL) == 1) {
    if (c.sent++ == 0) c.first_byte = now;
  }
  c.next_byte = now + std::chrono::seconds(1);
}

inline void SoakJsonClients::Spawn(Clock::time_point now) {
  int churning = 0;
  for (const JsonClient* c : open_) churning += c->kind == Kind::kChurner && !c->done;
  const auto churn_step = std::chrono::microseconds(1000000 / kChurnPerSecond);
  while (now >= next_churn_) {
    if (churning < kMaxChurning && Start(Kind::kChurner) != nullptr) ++churning;
    next_churn_ += churn_step;
  }
  if (OpenOf(Kind::kWatcher) < kWatchers) Start(Kind::kWatcher);
  if (now >= next_staller_ && OpenOf(Kind::kStaller) < kStallers) {
    Start(Kind::kStaller);
    next_staller_ = now + Secs(2, 10);
  }
  if (OpenOf(Kind::kSlowloris) < kSlowloris) Start(Kind::kSlowloris);
  if (now >= next_wave_) {
    const int count = std::max(0, kPlaces - relay_count_) + 2;
    for (int i = 0; i < count; ++i) {
      if (JsonClient* c = Start(Kind::kSlowloris)) c->in_wave = true;
    }
    ++waves_;
    wave_clients_ += count;
    next_wave_ = now + Secs(90, 180);
    next_newcomer_ = now + std::chrono::seconds(1);
  }
  if (now >= next_newcomer_ && OpenOf(Kind::kNewcomer) == 0) {
    Start(Kind::kNewcomer);
    next_newcomer_ = now + std::chrono::seconds(places_short_ ? 1 : 10);
  }
}

inline void SoakJsonClients::Tend(Clock::time_point now) {
  if (load_) Spawn(now);
  for (JsonClient* c : open_) {
    if (c->done) continue;
    if (c->connecting) {
      if (now - c->started > kAnswerTimeout) {
        ++unanswered_;
        Close(*c, now);
      }
      continue;
    }
    if (c->refused) {
      // The relay closes a refused client; one that lingers is let go.
      if (now - c->connected > kAnswerTimeout) Close(*c, now);
      continue;
    }
    if (c->kind != Kind::kStaller && !c->versioned && now - c->connected > kAnswerTimeout) {
      ++unanswered_;
      Close(*c, now);
      continue;
    }
    if (c->kind == Kind::kSlowloris) {
      if (now >= c->next_byte) SendByte(*c, now);
      if (c->first_byte != Clock::time_point{} && now - c->first_byte > kSlowlorisLimit) {
        ++slowloris_faults_;
        Close(*c, now);
      }
      continue;
    }
    if (now >= c->leave_at) {
      if (c->kind == Kind::kStaller) ++stallers_not_dropped_;
      if (c->kind == Kind::kWatcher) Read(*c, now);
      Close(*c, now);
    }
  }
  std::erase_if(open_, [](const JsonClient* c) { return c->done; });
}

inline void SoakJsonClients::AddPollFds(std::vector<pollfd>& fds) {
  polled_from_ = fds.size();
  polled_ = open_;
  for (const JsonClient* c : polled_) {
    short events = POLLIN;
    if (c->connecting) events = POLLOUT;
    if (c->kind == Kind::kStaller && !c->connecting) events = 0;  // reads nothing, ever
    fds.push_back({events != 0 ? c->fd : -1, events, 0});
  }
}

inline void SoakJsonClients::Polled(const std::vector<pollfd>& fds, Clock::time_point now) {
  for (size_t i = 0; i < polled_.size(); ++i) {
    JsonClient& c = *polled_[i];
    const short revents = fds[polled_from_ + i].revents;
    if (revents == 0 || c.done) continue;
    if (c.connecting) {
      if (const int error = SocketError(c.fd); error != 0) {
        ++connect_failures_;
        connect_failure_text_ = std::string("connect: ") + std::strerror(error);
        std::erase(by_port_[c.port], &c);
        Close(c, now);
      } else {
        OnConnected(c, now);
      }
      continue;
    }
    Read(c, now);
  }
  std::erase_if(open_, [](const JsonClient* c) { return c->done; });
}

// ---- the relay's lines -------------------------------------------------------

// The first client on `port` that the relay has not yet accepted (or
// released, with `accepted`), taken off the port's list with `released`.
// Of those it has not accepted, one still connected comes first: the relay
// names it for sure, while one that is gone may have been one it named ":0".
inline SoakJsonClients::JsonClient* SoakJsonClients::Match(uint16_t port, bool accepted, bool released) {
  const auto found = by_port_.find(port);
  if (found == by_port_.end()) return nullptr;
  std::deque<JsonClient*>& queue = found->second;
  auto candidate = [&](const JsonClient* c) { return c->relay_accepted == accepted && !c->relay_refused; };
  auto it = std::find_if(queue.begin(), queue.end(), [&](const JsonClient* c) {
    return candidate(c) && (accepted || !c->done);
  });
  if (it == queue.end()) it = std::find_if(queue.begin(), queue.end(), candidate);
  if (it == queue.end()) return nullptr;
  JsonClient* c = *it;
  if (released) queue.erase(it);
  return c;
}

// "fixrelay: JSON client 127.0.0.1:50312 connected (3 active)", "... refused:
// all 32 slots are taken", "... disconnected: stopped reading (2 active)".
inline bool SoakJsonClients::RelayLine(const StderrLine& line) {
  const std::string& text = line.text;
  constexpr std::string_view kHead = "JSON client ";
  const size_t at = text.find(kHead);
  if (at == std::string::npos) return false;
  const size_t peer_start = at + kHead.size();
  const size_t peer_end = text.find(' ', peer_start);
  const size_t colon = text.rfind(':', peer_end);
  if (peer_end == std::string::npos || colon == std::string::npos || colon < peer_start) {
    ++unmatched_;
    return true;
  }
  const uint16_t port = static_cast<uint16_t>(std::atoi(text.c_str() + colon + 1));
  const std::string rest = text.substr(peer_end);
  const size_t count_at = rest.rfind(" (");
  if (port == 0) {
    // Gone before the relay took it from the queue: it has no address then.
    if (rest.rfind(" refused: ", 0) == 0) {
      ++nameless_refused_;
    } else if (count_at != std::string::npos) {
      const bool connected = rest.rfind(" connected (", 0) == 0;
      ++(connected ? nameless_accepted_ : nameless_released_);
      relay_count_ = std::atoi(rest.c_str() + count_at + 2);
      if (!connected) ++reasons_[rest.substr(15, count_at - 15)];
    }
    return true;
  }
  JsonClient* c = nullptr;
  if (rest.rfind(" connected (", 0) == 0) {
    relay_count_ = std::atoi(rest.c_str() + count_at + 2);
    if ((c = Match(port, false, false)) != nullptr) c->relay_accepted = true;
  } else if (rest.rfind(" refused: ", 0) == 0) {
    if ((c = Match(port, false, true)) != nullptr) {
      c->relay_refused = true;
      ++refused_by_kind_[Index(c->kind)];
      if (c->kind == Kind::kStaller && !c->done) Close(*c, line.at);  // it would never read the refusal
    }
  } else if (rest.rfind(" disconnected: ", 0) == 0 && count_at != std::string::npos) {
    relay_count_ = std::atoi(rest.c_str() + count_at + 2);
    const std::string reason = rest.substr(15, count_at - 15);
    ++reasons_[reason];
    if ((c = Match(port, true, true)) != nullptr) {
      c->relay_released = true;
      c->relay_released_at = line.at;
      c->release_reason = reason;
      if (c->kind == Kind::kStaller && reason == "stopped reading") {
        ++staller_drops_;
        drop_seconds_.push_back(Seconds(line.at - c->stalled_at));
        if (!c->done) Close(*c, line.at);  // its data waits in the relay's kernel: no end comes
      }
    }
  }
  if (c == nullptr && unmatched_++ < 5) unmatched_lines_.push_back(text);
  return true;
}

inline void SoakJsonClients::LeaveAll(Clock::time_point now) {
  for (JsonClient* c : open_) {
    if (!c->connecting && c->kind != Kind::kStaller) Read(*c, now);
    Close(*c, now);
  }
  open_.clear();
}

inline bool SoakJsonClients::AllReleased() const {
  return relay_count_ == 0 && std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
           return !c->relay_accepted || c->relay_released;
         });
}

// ---- figures -----------------------------------------------------------------

inline void SoakJsonClients::PrintClients() const {
  std::array<long, kKinds> accepted{}, released{}, ended_by_relay{};
  for (const auto& owned : clients_) {
    const JsonClient& c = *owned;
    accepted[Index(c.kind)] += c.relay_accepted;
    released[Index(c.kind)] += c.relay_released;
    ended_by_relay[Index(c.kind)] += c.closed_by_relay;
  }
  std::printf("  %-10s %9s %9s %8s %9s %10s\n", "", "connects", "accepted", "refused", "released", "ended by");
  std::printf("  %-10s %9s %9s %8s %9s %10s\n", "", "", "", "", "", "the relay");
  for (int k = 0; k < kKinds; ++k) {
    std::printf("  %-10s %9ld %9ld %8ld %9ld %10ld\n", kKindNames[k], counts_[k], accepted[k], refused_by_kind_[k],
                released[k], ended_by_relay[k]);
  }
  std::printf("  churners: %ld %s, %ld %s, %ld %s, %ld %s; one request line each of %zu kinds\n", churn_ends_[0],
              kChurnEndNames[0], churn_ends_[1], kChurnEndNames[1], churn_ends_[2], kChurnEndNames[2],
              churn_ends_[3], kChurnEndNames[3], kRequests.size());
  std::printf("  the relay's reasons for a disconnect:");
  for (const auto& [reason, count] : reasons_) std::printf(" %s %ld;", reason.c_str(), count);
  std::printf("\n");
  std::printf("  clients the relay named \":0\" (gone before it took them from the queue): %ld connected, %ld "
              "disconnected, %ld refused\n", nameless_accepted_, nameless_released_, nameless_refused_);
  if (connect_failures_ + unanswered_ + unmatched_ > 0) {
    std::printf("  connections: %ld failed (%s), %ld neither connected nor answered in 5 s; relay lines naming no "
                "client of ours: %ld\n", connect_failures_, connect_failure_text_.c_str(), unanswered_, unmatched_);
    for (const std::string& l : unmatched_lines_) std::printf("    %s\n", l.c_str());
  }
}

inline SoakJsonClients::WatchLosses SoakJsonClients::CountLosses() const {
  WatchLosses w;
  for (const auto& owned : clients_) {
    const JsonClient& c = *owned;
    if (c.kind != Kind::kWatcher) continue;
    w.repeated += c.repeated;
    w.other += c.other_lines;
    if (c.closed_by_relay && !c.refused && c.ended < load_end_) ++w.dropped;
    if (c.watching_since == Clock::time_point{}) continue;
    const Clock::time_point to = (c.done ? c.ended : load_end_) - kWatchEndMargin;
    long lost_here = 0;
    for (size_t k = 0; k < written_at_.size(); ++k) {
      const Clock::time_point at = written_at_[k];
      if (at == Clock::time_point{} || at <= c.watching_since || at >= to) continue;
      ++w.expected;
      if (c.got[k]) continue;
      ++lost_here;
      if (w.examples.size() < 12) {
        w.examples.push_back(Format("watcher %d (port %u, watching %.1f to %.1f s) got no TPV of %s, written at %.2f s",
                                c.id, c.port, Seconds(c.watching_since - load_start_), Seconds(to - load_start_),
                                UtcField(first_pair_ms_ + static_cast<long>(k) * pair_step_ms_).c_str(),
                                Seconds(at - load_start_)));
      }
    }
    w.lost += lost_here;
    w.watchers_losing += lost_here > 0;
  }
  return w;
}

inline void SoakJsonClients::Report(bool relay_alive) const {
  std::printf("\nJSON port %u\n", port_);
  PrintClients();
  const WatchLosses w = CountLosses();
  std::printf("  watchers: %ld of %ld TPVs lost (pairs written while one watched), at %d watcher(s); repeated %ld, "
              "other TPVs %ld; dropped by the relay during the load: %ld\n", w.lost, w.expected, w.watchers_losing,
              w.repeated, w.other, w.dropped);
  for (const std::string& l : w.examples) std::printf("    %s\n", l.c_str());

  auto spread = [](std::vector<double> v) {
    if (v.empty()) return std::string("none");
    std::sort(v.begin(), v.end());
    return Format("%.1f / %.1f / %.1f s (min / median / max)", v.front(), v[v.size() / 2], v.back());
  };
  std::printf("  stallers: %ld dropped (\"stopped reading\"), from the request to the drop %s; %ld not dropped "
              "within %lld s\n", staller_drops_, spread(drop_seconds_).c_str(), stallers_not_dropped_,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDropLimit).count()));
  std::printf("  slowloris: %ld closed by the relay after an ERROR, from the first byte to the close %s; %ld closed "
              "without ERROR or not within %lld s; %d waves of %ld clients in all\n", slowloris_closes_,
              spread(slowloris_seconds_).c_str(), slowloris_faults_,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSlowlorisLimit).count()),
              waves_, wave_clients_);
  std::printf("  newcomers: %ld found a place, %ld refused; longest a newcomer was shut out: %.1f s%s\n",
              newcomers_found_, newcomers_refused_, longest_shut_out_s_,
              places_short_ ? " (still shut out at the end)" : "");
  const bool released_all = rest_released_;
  std::printf("  at rest after the load: the relay counts %d JSON clients; %s\n", rest_count_,
              released_all ? "every client it accepted released" : "NOT every client released");

  const bool none_lost = w.lost == 0 && w.dropped == 0;
  const bool stallers_ok = staller_drops_ > 0 && stallers_not_dropped_ == 0;
  const bool slowloris_ok = slowloris_closes_ > 0 && slowloris_faults_ == 0;
  const bool newcomers_ok = newcomers_found_ > 0 && !places_short_ && longest_shut_out_s_ <= 15;
  std::printf("\nJSON targets\n");
  std::printf("  none lost         %ld TPVs lost, %ld watchers dropped: %s\n", w.lost, w.dropped,
              Verdict(none_lost));
  std::printf("  stallers dropped  %ld of %ld (the rest refused, or still connected when the load ended), none kept "
              "%lld s: %s\n", staller_drops_,
              counts_[Index(Kind::kStaller)],
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDropLimit).count()),
              Verdict(stallers_ok));
  std::printf("  slowloris closed  %ld with ERROR, %ld faults: %s\n", slowloris_closes_, slowloris_faults_,
              Verdict(slowloris_ok));
  std::printf("  newcomers placed  shut out %.1f s at most, target <= 15 s (10 s for a request, 1 s checks): %s\n",
              longest_shut_out_s_, Verdict(newcomers_ok));
  std::printf("  all released      %s\n", Verdict(released_all || !relay_alive));
}

}  // namespace bench
