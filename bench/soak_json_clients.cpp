#include "bench/soak_json_clients.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bench/json_watchers.h"

namespace bench {

SoakJsonClients::~SoakJsonClients() {
  for (JsonClient* c : open_) ::close(c->fd);
}

// ---- clients ---------------------------------------------------------------

SoakJsonClients::JsonClient* SoakJsonClients::Start(Kind kind) {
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

void SoakJsonClients::Send(JsonClient& c, std::string_view bytes) {
  ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

void SoakJsonClients::OnConnected(JsonClient& c, Clock::time_point now) {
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

void SoakJsonClients::Close(JsonClient& c, Clock::time_point now, bool reset) {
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

void SoakJsonClients::OnEnded(JsonClient& c, Clock::time_point now) {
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

void SoakJsonClients::NewcomerAnswered(const JsonClient& c, Clock::time_point now) {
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

void SoakJsonClients::OnLine(JsonClient& c, std::string_view line, Clock::time_point now) {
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

void SoakJsonClients::Read(JsonClient& c, Clock::time_point now) {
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

void SoakJsonClients::SendByte(JsonClient& c, Clock::time_point now) {
  if (c.sent >= kNeverEnding.size()) return;
  if (::send(c.fd, kNeverEnding.data() + c.sent, 1, MSG_NOSIGNAL) == 1) {
    if (c.sent++ == 0) c.first_byte = now;
  }
  c.next_byte = now + std::chrono::seconds(1);
}

void SoakJsonClients::Spawn(Clock::time_point now) {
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

void SoakJsonClients::Tend(Clock::time_point now) {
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

void SoakJsonClients::AddPollFds(std::vector<pollfd>& fds) {
  polled_from_ = fds.size();
  polled_ = open_;
  for (const JsonClient* c : polled_) {
    short events = POLLIN;
    if (c->connecting) events = POLLOUT;
    if (c->kind == Kind::kStaller && !c->connecting) events = 0;  // reads nothing, ever
    fds.push_back({events != 0 ? c->fd : -1, events, 0});
  }
}

void SoakJsonClients::Polled(const std::vector<pollfd>& fds, Clock::time_point now) {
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
SoakJsonClients::JsonClient* SoakJsonClients::Match(uint16_t port, bool accepted, bool released) {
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
bool SoakJsonClients::RelayLine(const StderrLine& line) {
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

void SoakJsonClients::LeaveAll(Clock::time_point now) {
  for (JsonClient* c : open_) {
    if (!c->connecting && c->kind != Kind::kStaller) Read(*c, now);
    Close(*c, now);
  }
  open_.clear();
}

bool SoakJsonClients::AllReleased() const {
  return relay_count_ == 0 && std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
           return !c->relay_accepted || c->relay_released;
         });
}

}  // namespace bench
