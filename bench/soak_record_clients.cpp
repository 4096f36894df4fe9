#include "bench/soak_record_clients.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "relay/core/relay_protocol.h"

namespace bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kSlots = relay::kMaxConnections;
constexpr Clock::time_point kNever = Clock::time_point::max();
constexpr auto kAnswerTimeout = seconds(5);        // greeting or refusal
constexpr auto kRefusedCloseTimeout = seconds(5);  // the relay closes after 2 s at most
constexpr int kSteadyReaders = 4;
constexpr int kMaxStallers = 2;
constexpr int kMaxGarbage = 2;
constexpr size_t kMaxOpenClients = 48;
constexpr int kStallerReceiveBuffer = 2048;
constexpr int kStallerSegment = 536;
constexpr size_t kReadPerStep = 64 * 1024;    // per client
constexpr size_t kFloodPerStep = 256 * 1024;  // per client
constexpr size_t kGarbagePool = 1 << 20;
constexpr size_t kLongestLine = 4096;  // no line of the relay's is that long

// The code of a "ddd text" line; 0 for a line without one.
int LineCode(std::string_view line) {
  const bool coded = line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0])) &&
                     std::isdigit(static_cast<unsigned char>(line[1])) &&
                     std::isdigit(static_cast<unsigned char>(line[2]));
  return coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
}

}  // namespace

SoakRecordClients::SoakRecordClients(uint16_t port, uint64_t seed, int pair_count, long pair_step_ms)
    : port_(port), rng_(seed), pair_count_(pair_count), pair_step_ms_(pair_step_ms) {
  sightings_.first_seen.assign(pair_count, Clock::time_point{});
  sightings_.tracked.assign(pair_count, 0);
  sightings_.any.assign(pair_count, 0);
  garbage_pool_.resize(kGarbagePool);
  for (size_t i = 0; i < kGarbagePool; ++i) {
    // Half binary, half printable text with a line end now and then.
    garbage_pool_[i] = i < kGarbagePool / 2 ? static_cast<char>(rng_())
                       : Chance(0.02)      ? '\n'
                                           : static_cast<char>(UniformInt(32, 126));
  }
}

SoakRecordClients::~SoakRecordClients() {
  for (SoakClient* c : open_) {
    if (c->fd >= 0) ::close(c->fd);
  }
}

void SoakRecordClients::StartLoad(Clock::time_point load_start) {
  load_ = true;
  next_reader_ = load_start;
  next_staller_ = load_start + seconds(1);
  next_vanisher_ = load_start + seconds(3);
  next_garbage_ = load_start + seconds(5);
  next_burst_ = load_start + seconds(8);
}

// ---- clients come ------------------------------------------------------------

SoakClient* SoakRecordClients::StartClient(SoakKind kind, bool final_phase) {
  auto owned = std::make_unique<SoakClient>();
  SoakClient& c = *owned;
  c.id = static_cast<int>(clients_.size()) + 1;
  c.kind = kind;
  c.final_phase = final_phase;
  c.started = Clock::now();
  c.tracked = !final_phase && (kind == SoakKind::kReader || kind == SoakKind::kBurst);
  c.reads = kind != SoakKind::kStaller;
  if (kind == SoakKind::kVanisher) {
    c.vanish = static_cast<Vanish>(UniformInt(0, 2));
    c.reads = c.vanish == Vanish::kReset;
  }
  const bool staller = kind == SoakKind::kStaller;
  const common::StatusOr<LoopbackConnection> connection =
      StartConnect(port_, staller ? kStallerReceiveBuffer : 0, staller ? kStallerSegment : 0);
  if (!connection.ok()) {
    ++tally_.connect_failures;
    tally_.connect_failure_text = connection.status().message();
    return nullptr;
  }
  c.fd = connection->fd;
  c.port = connection->local_port;
  by_port_[c.port] = &c;
  clients_.push_back(std::move(owned));
  open_.push_back(&c);
  if (connection->connected) OnConnected(c, Clock::now());
  return &c;
}

void SoakRecordClients::OnConnected(SoakClient& c, Clock::time_point now) {
  c.connecting = false;
  c.connected = now;
  switch (c.kind) {
    case SoakKind::kGarbage:
      c.flood = !c.final_phase && Chance(0.3);
      c.garbage_left = c.flood ? static_cast<long long>(Uniform(16, 128) * 1024 * 1024)
                               : std::numeric_limits<long long>::max();
      c.next_garbage = now;
      if (!c.final_phase) c.leave_at = now + Secs(3, 30);
      break;
    case SoakKind::kVanisher:
      if (c.vanish == Vanish::kShutBoth) {
        ::shutdown(c.fd, SHUT_RDWR);
        c.stage = 1;
        c.leave_at = now + Secs(1, 5);
      } else {
        c.leave_at = now + Secs(0.2, 5);
      }
      break;
    default:
      break;  // the others plan their leave once they know their slot
  }
}

void SoakRecordClients::OnGreeted(SoakClient& c, Clock::time_point now) {
  c.slot = true;
  c.greeted = now;
  if (c.final_phase) return;
  switch (c.kind) {
    case SoakKind::kReader:
      c.leave_at = now + Secs(10, 90);
      break;
    case SoakKind::kBurst:
      c.leave_at = now + Secs(0.3, 3);
      break;
    case SoakKind::kStaller:
      c.leave_at = c.until_dropped ? kNever : now + Secs(15, 90);
      break;
    default:
      break;
  }
}

void SoakRecordClients::OnRefused(SoakClient& c, Clock::time_point now) {
  c.refused = true;
  c.refused_at = now;
  if (c.kind != SoakKind::kGarbage && c.kind != SoakKind::kVanisher) c.leave_at = kNever;  // the relay closes it
  if (c.kind == SoakKind::kStaller) c.reads = true;  // to see the refusal whole
  if (c.kind == SoakKind::kReader) next_reader_ = std::max(next_reader_, now + milliseconds(500));
}

int SoakRecordClients::ReadersWithSlot(const SoakClient* other_than) const {
  int count = 0;
  for (const SoakClient* c : open_) {
    if (c != other_than && c->kind == SoakKind::kReader && c->slot && !c->done) ++count;
  }
  return count;
}

// Clients of ours that hold a slot or may get one.
int SoakRecordClients::SlotHolders() const {
  int count = 0;
  for (const SoakClient* c : open_) {
    if (!c->done && !c->refused && !c->relay_refused && !(c->relay_released && !c->slot)) ++count;
  }
  return count;
}

int SoakRecordClients::OpenOf(SoakKind kind) const {
  return static_cast<int>(std::count_if(open_.begin(), open_.end(),
                                        [kind](const SoakClient* c) { return c->kind == kind && !c->done; }));
}

void SoakRecordClients::Spawn(Clock::time_point now) {
  if (open_.size() >= kMaxOpenClients) return;
  // Readers: one at a time, when a slot is free.
  const int readers = static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const SoakClient* c) {
    return c->kind == SoakKind::kReader && !c->done && !c->refused;
  }));
  if (now >= next_reader_ && readers < kSteadyReaders && SlotHolders() < kSlots) {
    StartClient(SoakKind::kReader);
    next_reader_ = now + milliseconds(200);
  }
  if (now >= next_burst_) {
    const int count = UniformInt(5, 15);
    for (int i = 0; i < count && open_.size() < kMaxOpenClients; ++i) StartClient(SoakKind::kBurst);
    next_burst_ = now + Secs(8, 20);
  }
  if (now >= next_staller_ && OpenOf(SoakKind::kStaller) < kMaxStallers) {
    const bool one_stays = std::any_of(open_.begin(), open_.end(), [](const SoakClient* c) {
      return c->kind == SoakKind::kStaller && c->until_dropped && !c->done;
    });
    if (SoakClient* c = StartClient(SoakKind::kStaller)) c->until_dropped = !one_stays;
    next_staller_ = now + Secs(20, 60);
  }
  if (now >= next_garbage_ && OpenOf(SoakKind::kGarbage) < kMaxGarbage) {
    StartClient(SoakKind::kGarbage);
    next_garbage_ = now + Secs(6, 20);
  }
  if (now >= next_vanisher_) {
    StartClient(SoakKind::kVanisher);
    next_vanisher_ = now + Secs(2, 6);
  }
}

// ---- clients go --------------------------------------------------------------

void SoakRecordClients::Tend(Clock::time_point now, bool spawn) {
  if (load_ && spawn) Spawn(now);
  for (size_t i = 0; i < open_.size(); ++i) TendOne(*open_[i], now);
  RemoveDone();
}

void SoakRecordClients::TendOne(SoakClient& c, Clock::time_point now) {
  if (c.done) return;
  if (c.connecting) {
    if (now - c.started > kAnswerTimeout) {
      ++tally_.connect_timeouts;
      Close(c, now);
    }
    return;
  }
  const bool answers_seen = c.reads || c.kind == SoakKind::kStaller;
  if (answers_seen && !c.slot && !c.refused && now - c.connected > kAnswerTimeout) {
    ++tally_.unanswered;
    Close(c, now);
    return;
  }
  if (c.refused && c.reads && now - c.refused_at > kRefusedCloseTimeout) {
    ++tally_.refused_left_open;
    Close(c, now);
    return;
  }
  if (now >= c.leave_at) Leave(c, now);
}

void SoakRecordClients::Leave(SoakClient& c, Clock::time_point now) {
  switch (c.kind) {
    case SoakKind::kReader:
      // Another reader keeps a slot meanwhile.
      if (c.slot && load_ && ReadersWithSlot(&c) == 0) {
        c.leave_at = now + seconds(2);
        return;
      }
      ReadFrom(c, now);
      if (!c.done) Close(c, now);
      return;
    case SoakKind::kBurst:
    case SoakKind::kGarbage:
    case SoakKind::kFinal:
      ReadFrom(c, now);
      if (!c.done) Close(c, now);
      return;
    case SoakKind::kStaller:
      Close(c, now);  // unread bytes: the kernel resets the connection
      return;
    case SoakKind::kVanisher:
      Disappear(c, now);
      return;
  }
}

void SoakRecordClients::Disappear(SoakClient& c, Clock::time_point now) {
  if (c.vanish == Vanish::kReset) {
    const linger hard{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close(c, now);
  } else if (c.stage == 0) {
    ::shutdown(c.fd, SHUT_WR);
    c.stage = 1;
    c.leave_at = now + Secs(1, 5);
  } else {
    Close(c, now);
  }
}

void SoakRecordClients::Close(SoakClient& c, Clock::time_point now) {
  if (c.done) return;
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.closed_by_us = true;
  c.ended = now;
  c.done = true;
}

void SoakRecordClients::OnEnded(SoakClient& c, Clock::time_point now, bool reset) {
  if (c.done) return;
  ::close(c.fd);
  c.fd = -1;
  c.ended_by_relay = true;
  c.reset_by_relay = reset;
  c.ended = now;
  c.done = true;
}

void SoakRecordClients::RemoveDone() {
  std::erase_if(open_, [](const SoakClient* c) { return c->done; });
}

// ---- polling -----------------------------------------------------------------

void SoakRecordClients::AddPollFds(std::vector<pollfd>& fds, Clock::time_point now) {
  polled_from_ = fds.size();
  polled_ = open_;
  for (const SoakClient* c : polled_) {
    short events = 0;
    if (c->connecting) {
      events = POLLOUT;
    } else if (c->reads) {
      events = POLLIN | (WantsToWrite(*c, now) ? POLLOUT : 0);
    } else if (c->kind == SoakKind::kStaller) {
      events = c->slot ? POLLRDHUP : POLLIN;
    }
    // Vanishers that never read are not watched at all.
    fds.push_back({events != 0 ? c->fd : -1, events, 0});
  }
}

void SoakRecordClients::Polled(const std::vector<pollfd>& fds, Clock::time_point now) {
  for (size_t i = 0; i < polled_.size(); ++i) {
    const short revents = fds[polled_from_ + i].revents;
    if (revents != 0 && !polled_[i]->done) PolledOne(*polled_[i], revents, now);
  }
}

void SoakRecordClients::PolledOne(SoakClient& c, short revents, Clock::time_point now) {
  if (c.connecting) {
    if (const int error = SocketError(c.fd); error != 0) {
      ++tally_.connect_failures;
      tally_.connect_failure_text = std::string("connect: ") + std::strerror(error);
      Close(c, now);
    } else {
      OnConnected(c, now);
    }
    return;
  }
  if (c.reads) {
    if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c, now);
    if (!c.done && (revents & POLLOUT)) SendGarbage(c, now);
  } else if (c.kind == SoakKind::kStaller) {
    if (!c.slot) {
      Classify(c, now);
    } else {
      OnEnded(c, now, SocketError(c.fd) == ECONNRESET);
    }
  }
}

// ---- what comes and goes on a connection -----------------------------------

// A staller never reads: it peeks at the first line to learn its answer.
void SoakRecordClients::Classify(SoakClient& c, Clock::time_point now) {
  char head[4];
  const ssize_t n = ::recv(c.fd, head, sizeof head, MSG_PEEK);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    OnEnded(c, now, n < 0 && errno == ECONNRESET);
    return;
  }
  if (n < static_cast<ssize_t>(sizeof head)) return;
  const std::string_view code(head, 4);
  if (code == "150 ") {
    OnRefused(c, now);  // it reads from now on, the refusal included
    ReadFrom(c, now);
  } else if (code[0] == '1' && code[3] == ' ') {
    OnGreeted(c, now);
  } else {
    ++c.other_lines;
    OnGreeted(c, now);
  }
}

void SoakRecordClients::ReadFrom(SoakClient& c, Clock::time_point now) {
  char buffer[16384];
  size_t taken = 0;
  while (!c.done && taken < kReadPerStep) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      OnEnded(c, now, n < 0 && errno == ECONNRESET);
      return;
    }
    taken += static_cast<size_t>(n);
    c.pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = c.pending.find("\r\n", start)) != std::string::npos; start = end + 2) {
      OnLine(c, std::string_view(c.pending).substr(start, end - start), now);
    }
    c.pending.erase(0, start);
    if (c.pending.size() > kLongestLine) {
      ++c.other_lines;
      c.pending.clear();
    }
  }
}

void SoakRecordClients::OnLine(SoakClient& c, std::string_view line, Clock::time_point now) {
  const int code = LineCode(line);
  if (code >= 101 && code <= 100 + kSlots) {
    ++c.greeting_lines;
    if (!c.slot) OnGreeted(c, now);
    return;
  }
  if (code == 150) {
    ++c.refusal_lines;
    if (!c.refused) OnRefused(c, now);
    return;
  }
  if (code == 199) {
    ++c.closing_lines;
    return;
  }
  // "200 hhmmss.sss E... N... 41 8"
  const size_t time_end = line.find(' ', 4);
  const long ms = code >= 200 && time_end != std::string_view::npos ? UtcFieldMs(line.substr(4, time_end - 4)) : -1;
  const long offset = ms - kFirstPairMs;
  if (ms < 0 || offset < 0 || offset % pair_step_ms_ != 0 || offset / pair_step_ms_ >= pair_count_) {
    ++c.other_lines;
    return;
  }
  tally_.report_bytes += static_cast<long long>(line.size()) + 2;
  ++tally_.report_lines;
  OnReport(c, static_cast<int>(offset / pair_step_ms_), now);
}

void SoakRecordClients::OnReport(SoakClient& c, int k, Clock::time_point now) {
  const auto at = std::lower_bound(c.got.begin(), c.got.end(), k);
  if (at != c.got.end() && *at == k) {
    ++c.repeated;
    return;
  }
  c.got.insert(at, k);
  if (!sightings_.any[k]) {
    sightings_.any[k] = 1;
    sightings_.first_seen[k] = now;
  }
  if (c.tracked) ++sightings_.tracked[k];
}

bool SoakRecordClients::WantsToWrite(const SoakClient& c, Clock::time_point now) const {
  if (c.kind != SoakKind::kGarbage || c.done || c.connecting || c.garbage_left <= 0) return false;
  return c.flood || now >= c.next_garbage;
}

void SoakRecordClients::SendGarbage(SoakClient& c, Clock::time_point now) {
  size_t budget = c.flood ? kFloodPerStep : static_cast<size_t>(UniformInt(64, 8192));
  while (budget > 0 && c.garbage_left > 0) {
    const size_t from = static_cast<size_t>(UniformInt(0, static_cast<int>(kGarbagePool / 2)));
    const size_t size = std::min({budget, kGarbagePool / 2, static_cast<size_t>(c.garbage_left)});
    const ssize_t n = ::send(c.fd, garbage_pool_.data() + from, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) OnEnded(c, now, errno == ECONNRESET);
      break;
    }
    c.garbage_sent += n;
    tally_.garbage_total += n;
    c.garbage_left -= n;
    budget -= static_cast<size_t>(n);
    if (static_cast<size_t>(n) < size) break;
  }
  if (!c.flood) c.next_garbage = now + Secs(0.02, 0.3);
}

// ---- the relay's lines -------------------------------------------------------

// "fixrelay: client 127.0.0.1:50312 connected (3 active)", "... refused:
// all 10 slots are taken", "... disconnected: closed (2 active)".
void SoakRecordClients::RelayLine(const StderrLine& line) {
  const std::string& text = line.text;
  const size_t at = text.find("client ");
  const size_t peer_end = at == std::string::npos ? at : text.find(' ', at + 7);
  if (peer_end == std::string::npos) {
    if (tally_.other_stderr.size() < 40) tally_.other_stderr.push_back(text);
    return;
  }
  const std::string peer = text.substr(at + 7, peer_end - at - 7);
  const uint16_t port = static_cast<uint16_t>(std::atoi(peer.c_str() + peer.rfind(':') + 1));
  const std::string rest = text.substr(peer_end);
  const auto found = by_port_.find(port);
  SoakClient* c = found == by_port_.end() ? nullptr : found->second;
  const size_t count_at = rest.rfind(" (");
  if (rest.rfind(" connected (", 0) == 0) {
    relay_count_ = std::atoi(rest.c_str() + count_at + 2);
    if (c) c->relay_accepted = true;
  } else if (rest.rfind(" refused: ", 0) == 0) {
    if (c) c->relay_refused = true;
  } else if (rest.rfind(" disconnected: ", 0) == 0) {
    relay_count_ = std::atoi(rest.c_str() + count_at + 2);
    const std::string reason = rest.substr(15, count_at - 15);
    ++tally_.release_reasons[reason];
    if (c) {
      c->relay_released = true;
      c->relay_released_at = line.at;
      c->release_reason = reason;
      c->relay_dropped = reason == "stopped reading";
    }
  } else if (tally_.other_stderr.size() < 40) {
    tally_.other_stderr.push_back(text);
  }
  if (!c) ++tally_.stderr_unmatched;
}

long SoakRecordClients::staller_drops() const {
  const auto dropped = tally_.release_reasons.find("stopped reading");
  return dropped != tally_.release_reasons.end() ? dropped->second : 0;
}

// ---- after the load ----------------------------------------------------------

void SoakRecordClients::LeaveAll(Clock::time_point now) {
  for (SoakClient* c : open_) {
    if (c->reads && !c->done) ReadFrom(*c, now);
    Close(*c, now);
  }
  RemoveDone();
}

bool SoakRecordClients::AllReleased() const {
  return relay_count_ == 0 && std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
           return !c->relay_accepted || c->relay_released;
         });
}

void SoakRecordClients::StartProbe() { probe_ = StartClient(SoakKind::kFinal, true); }

bool SoakRecordClients::ProbeDone() const {
  return probe_ == nullptr || probe_->slot || probe_->refused || probe_->done;
}

SoakProbe SoakRecordClients::probe() const {
  SoakProbe probe;
  if (probe_ == nullptr) return probe;
  probe.answered = probe_->slot;
  probe.answer_ms = Ms(probe_->greeted - probe_->started);
  probe.text = probe_->slot ? "greeting" : probe_->refused ? "refusal" : probe_->done ? "closed" : "nothing";
  return probe;
}

void SoakRecordClients::StartFinal(int readers) {
  for (int i = 0; i < readers; ++i) StartClient(SoakKind::kFinal, true);
  StartClient(SoakKind::kGarbage, true);  // a trickle of garbage while the relay says good-bye
}

bool SoakRecordClients::AllAnswered() const {
  return std::all_of(open_.begin(), open_.end(),
                     [](const SoakClient* c) { return c->slot || c->refused || c->done; });
}

void SoakRecordClients::CloseAll(Clock::time_point now) {
  for (SoakClient* c : open_) Close(*c, now);
  open_.clear();
}

}  // namespace bench
