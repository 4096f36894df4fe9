// The relay "fixrelay --headless" under a long load: a pseudo-terminal
// receiver writes GGA + RMC pairs at 10 Hz for ten minutes (by default)
// while TCP clients on the loopback interface come and go all the time:
//   readers    stay 10 to 90 s, read everything, close normally; four are
//              wanted at all times and one connects whenever a slot is free;
//   bursts     5 to 15 clients at once, every 8 to 20 s: beyond the ten
//              slots they must get the three 150 lines and be closed by the
//              relay; those that get a slot read for 0.3 to 3 s and close;
//   stallers   SO_RCVBUF 2048, never read; one at a time stays until the
//              relay drops it, another comes and goes, closed after 15 to
//              90 s. They announce segments of 536 bytes, as on a slow link.
//              The relay counts what its kernel still holds for a client
//              with its own queue and drops one whose backlog passes 64 KiB
//              or has not shrunk for 30 s: at 10 Hz's some 400 B/s the 30 s
//              come first, some 35 s after the staller connected;
//   garbage    read what they get and write random bytes meanwhile: a
//              trickle, or a flood of 16 to 128 MiB; 3 to 30 s each;
//   vanishers  leave without a proper close: a reset (SO_LINGER 0), a
//              half-close without ever reading, or shutdown both ways at
//              once, the descriptor closed seconds later.
// The relay's JSON port is on as well, with clients of its own
// (bench/soak_json_clients.h): churners that send a request and close or
// reset at once, about 100 a second; watchers that must get a TPV for
// every pair; stalled watchers the relay must drop; slowloris clients it
// must close with an ERROR, now and then a wave of them that takes every
// place; and newcomers that must find a place. The port: monitor.ini names
// an unused one (jsonport 0 is no JSON port) and the relay's start-up line
// confirms it (bench/relay_harness.h).
// Every 30 s it prints the relay's VmRSS, VmHWM (its peak), anonymous memory
// and open descriptors, and the JSON churn connections, stalled clients
// dropped and slowloris closed so far. After the load every client leaves,
// and the relay at rest is compared with the relay at rest before the load;
// then a new client of each port must get its greeting, and SIGTERM must
// end the relay with exit code 0 after the closing line to every connected
// client.
//
// Lines lost: every pair carries a time of its own (hhmmss.sss), which the
// relay copies into its report, so every report line is matched to its
// pair. A reader that held a slot from its greeting to its close must have
// got every report that another reader got in that time, save one in
// flight at either end (reports first seen within 60 ms of the greeting or
// the close). The relay sends one report per serial read that delivered
// bytes; two pairs within one 100 ms read give one report, for the later
// pair. Such a pair, seen by no client while the next is, is counted as a
// pair merged by the relay's read, not as a line lost. A JSON watcher must
// have a TPV of every pair written after its WATCH answer came and more than
// 0.5 s before it left: the relay decodes every sentence, so none merge.
//
// Targets: memory flat (VmRSS at the end of the load at most 1 MB above
// VmRSS after the first minute's warm-up), descriptors flat (at rest after
// the load as many as at rest before), no line lost, no TPV lost, every
// staller dropped and slowloris closed, no newcomer shut out for more than
// 15 s, no crash. Figures never make the program fail: it exits 0 unless
// the set-up itself fails.
//
//   relay_soak [--minutes N | --seconds N] [--seed N] [--fixrelay PATH]
//
// fixrelay is taken from --fixrelay, else $FIXRELAY, else this build tree's.

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/relay_harness.h"
#include "bench/soak_json_clients.h"
#include "relay/core/receiver_settings.h"
#include "relay/core/relay_protocol.h"

#ifndef FIXRELAY_PATH
#define FIXRELAY_PATH ""
#endif

namespace {

using bench::Clock;
using bench::Format;
using bench::Mb;
using bench::Ms;
using bench::Seconds;
using bench::Verdict;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kPollingDelayMs = relay::kPollingDelayInitial_ms;
constexpr int kSlots = relay::kMaxConnections;
constexpr int kRateHz = 10;
constexpr long kNominalMs = 1000 / kRateHz;
constexpr long kFirstPairMs = 10L * 3600 * 1000;  // 10:00:00.000 UTC
constexpr auto kSampleEvery = seconds(30);
constexpr double kWarmUpSeconds = 60;
constexpr long kMemoryToleranceKib = 1024;
// A report first seen this close to a reader's greeting or close may have
// been on its way when the reader came or went.
constexpr auto kInFlight = milliseconds(60);
constexpr auto kDrain = milliseconds(10 * kPollingDelayMs);  // after the last pair
constexpr auto kAnswerTimeout = seconds(5);   // greeting or refusal
constexpr auto kRefusedCloseTimeout = seconds(5);  // the relay closes after 2 s at most
constexpr auto kReleaseTimeout = seconds(10);
constexpr auto kRestSettle = seconds(3);  // the relay's 2 s limit on closing refused clients
constexpr auto kShutdownTimeout = seconds(10);
constexpr auto kLongestStep = milliseconds(10);
constexpr int kSteadyReaders = 4;
constexpr int kMaxStallers = 2;
constexpr int kMaxGarbage = 2;
constexpr size_t kMaxOpenClients = 48;
constexpr int kStallerReceiveBuffer = 2048;
constexpr int kStallerSegment = 536;
constexpr long kRelayQueueLimit = 64 * 1024;
constexpr size_t kReadPerStep = 64 * 1024;    // per client
constexpr size_t kFloodPerStep = 256 * 1024;  // per client
constexpr size_t kGarbagePool = 1 << 20;
constexpr int kFinalReaders = 4;
constexpr Clock::time_point kNever = Clock::time_point::max();

enum class Kind { kReader, kBurst, kStaller, kGarbage, kVanisher, kFinal };
constexpr int kKinds = 6;
constexpr std::array<const char*, kKinds> kKindNames = {"readers", "bursts", "stallers",
                                                        "garbage senders", "vanishers", "at the end"};
int Index(Kind kind) { return static_cast<int>(kind); }

enum class Vanish { kReset, kHalfClose, kShutBoth };
constexpr std::array<const char*, 3> kVanishNames = {"reset (SO_LINGER 0)", "half-close, never read",
                                                     "shutdown both ways at once"};

struct Client {
  int id = 0;
  Kind kind = Kind::kReader;
  bool final_phase = false;  // connected after the load, for the end checks
  int fd = -1;
  uint16_t port = 0;
  bool connecting = true;
  bool reads = true;     // consumes what the relay sends
  bool tracked = false;  // a well-behaved reader: its lines are checked
  bool done = false;
  Clock::time_point started{}, connected{}, greeted{}, refused_at{}, ended{};
  Clock::time_point leave_at = kNever;
  // Its own view: a greeting (slot) or the refusal.
  bool slot = false;
  bool refused = false;
  bool closed_by_us = false;
  bool ended_by_relay = false;  // end of stream or reset before it closed
  bool reset_by_relay = false;
  // Lines.
  std::string pending;
  int greeting_lines = 0;
  int refusal_lines = 0;
  int closing_lines = 0;
  long repeated = 0;
  long other_lines = 0;
  std::vector<int> got;  // pair indices, ascending
  // Stallers.
  bool until_dropped = false;
  // Garbage senders.
  bool flood = false;
  long long garbage_left = 0;
  long long garbage_sent = 0;
  Clock::time_point next_garbage{};
  // Vanishers.
  Vanish vanish = Vanish::kReset;
  int stage = 0;
  // The relay's standard error.
  bool relay_accepted = false;
  bool relay_refused = false;
  bool relay_released = false;
  bool relay_dropped = false;  // "stopped reading"
  Clock::time_point relay_released_at{};
  std::string release_reason;
};

struct Sample {
  std::string label;
  long rss = -1, hwm = -1, anon = -1;
  int fds = -1;
  int relay_clients = -1;
  int open_clients = 0;
  long connects = 0;
  long long garbage = 0;  // bytes sent by garbage senders so far
  int json_clients = -1;  // as the relay last said
  long churns = 0;        // JSON churn connections so far
  long drops = 0;         // stalled clients dropped so far, both ports
  long slowloris = 0;     // slowloris closed by the relay so far
};

struct Options {
  double seconds = 600;
  uint64_t seed = 1;
  std::string program;
};

class Soak {
 public:
  Soak(const Options& options, bench::RelayRig& rig)
      : options_(options), rig_(rig), rng_(options.seed) {}

  // False when the set-up failed (error()).
  bool Run();
  const std::string& error() const { return error_; }

 private:
  // ---- scenario ----
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  int UniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  Clock::duration Secs(double low, double high) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Uniform(low, high)));
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  double T(Clock::time_point at) const { return Seconds(at - load_start_); }

  Client* StartClient(Kind kind, bool final_phase = false);
  void OnConnected(Client& c, Clock::time_point now);
  void OnGreeted(Client& c, Clock::time_point now);
  void OnRefused(Client& c, Clock::time_point now);
  void Spawn(Clock::time_point now);
  void Tend(Client& c, Clock::time_point now);
  void Leave(Client& c, Clock::time_point now);
  void ReadFrom(Client& c, Clock::time_point now);
  void Classify(Client& c, Clock::time_point now);
  void OnLine(Client& c, std::string_view line, Clock::time_point now);
  void SendGarbage(Client& c, Clock::time_point now);
  bool WantsToWrite(const Client& c, Clock::time_point now) const;
  void OnEnded(Client& c, Clock::time_point now, bool reset);
  void Close(Client& c, Clock::time_point now);
  void ProcessStderr();
  int ReadersWithSlot(const Client* other_than) const;
  int SlotHolders() const;
  int OpenOf(Kind kind) const;

  // ---- the loop ----
  Clock::time_point Due(int k) const {
    return first_write_ + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double, std::milli>(k * period_ms_));
  }
  void Step(Clock::time_point wake_by);
  bool RelayGone() { return crash_status_.has_value(); }
  bench::RelayProcess& relay() { return rig_.relay(); }
  Sample TakeSample(const std::string& label);
  void PrintSample(const Sample& s);

  // ---- results ----
  void Report();

  const Options& options_;
  bench::RelayRig& rig_;
  std::mt19937_64 rng_;
  std::string error_;
  std::string garbage_pool_;
  std::unique_ptr<bench::SoakJsonClients> json_;  // once the relay runs

  // Pairs.
  int pair_count_ = 0;
  double period_ms_ = 0;
  std::vector<std::string> pairs_;
  Clock::time_point load_start_{}, first_write_{};
  int next_pair_ = 0;
  long pty_short_writes_ = 0;
  std::vector<Clock::time_point> first_seen_;  // per pair, at any client
  std::vector<int> seen_tracked_;              // per pair, readers that got it
  std::vector<char> seen_any_;
  long long garbage_total_ = 0;
  long long garbage_printed_ = 0;  // at the last row printed
  long long report_bytes_ = 0;  // report lines received, CR LF included
  long report_lines_ = 0;

  // Clients.
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<Client*> open_;
  std::unordered_map<uint16_t, Client*> by_port_;
  bool churn_ = false;
  Clock::time_point next_reader_{}, next_burst_{}, next_staller_{}, next_garbage_{}, next_vanisher_{};
  long connect_failures_ = 0;
  std::string connect_failure_text_;
  long connect_timeouts_ = 0;
  long unanswered_ = 0;
  long refused_left_open_ = 0;
  long stderr_unmatched_ = 0;
  std::vector<std::string> other_stderr_;
  std::map<std::string, long> release_reasons_;
  int relay_clients_ = 0;  // as the relay last said

  // The relay.
  std::optional<int> crash_status_;
  Clock::time_point crash_at_{};
  bool sigterm_sent_ = false;

  // Figures.
  Sample before_, warm_, end_of_load_, after_;
  std::vector<Sample> samples_;
  std::map<int, std::string> fds_before_, fds_after_;
  bool rest_reached_ = false;
  bool probe_answered_ = false;
  bool json_probe_answered_ = false;
  std::string probe_text_;
  double probe_ms_ = 0;
  std::optional<int> exit_status_;
  double exit_ms_ = 0;
};

// ---- clients ----------------------------------------------------------------

Client* Soak::StartClient(Kind kind, bool final_phase) {
  auto owned = std::make_unique<Client>();
  Client& c = *owned;
  c.id = static_cast<int>(clients_.size()) + 1;
  c.kind = kind;
  c.final_phase = final_phase;
  c.started = Clock::now();
  c.tracked = !final_phase && (kind == Kind::kReader || kind == Kind::kBurst);
  c.reads = kind != Kind::kStaller;
  if (kind == Kind::kVanisher) {
    c.vanish = static_cast<Vanish>(UniformInt(0, 2));
    c.reads = c.vanish == Vanish::kReset;
  }
  c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c.fd < 0) {
    ++connect_failures_;
    connect_failure_text_ = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  if (kind == Kind::kStaller) {
    ::setsockopt(c.fd, SOL_SOCKET, SO_RCVBUF, &kStallerReceiveBuffer, sizeof kStallerReceiveBuffer);
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_MAXSEG, &kStallerSegment, sizeof kStallerSegment);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(rig_.port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int result = ::connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && errno != EINPROGRESS) {
    ++connect_failures_;
    connect_failure_text_ = std::string("connect: ") + std::strerror(errno);
    ::close(c.fd);
    return nullptr;
  }
  sockaddr_in mine{};
  socklen_t size = sizeof mine;
  ::getsockname(c.fd, reinterpret_cast<sockaddr*>(&mine), &size);
  c.port = ntohs(mine.sin_port);
  by_port_[c.port] = &c;
  clients_.push_back(std::move(owned));
  open_.push_back(&c);
  if (result == 0) OnConnected(c, Clock::now());
  return &c;
}

void Soak::OnConnected(Client& c, Clock::time_point now) {
  c.connecting = false;
  c.connected = now;
  switch (c.kind) {
    case Kind::kGarbage:
      c.flood = !c.final_phase && Chance(0.3);
      c.garbage_left = c.flood ? static_cast<long long>(Uniform(16, 128) * 1024 * 1024)
                               : std::numeric_limits<long long>::max();
      c.next_garbage = now;
      if (!c.final_phase) c.leave_at = now + Secs(3, 30);
      break;
    case Kind::kVanisher:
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

void Soak::OnGreeted(Client& c, Clock::time_point now) {
  c.slot = true;
  c.greeted = now;
  if (c.final_phase) return;
  switch (c.kind) {
    case Kind::kReader:
      c.leave_at = now + Secs(10, 90);
      break;
    case Kind::kBurst:
      c.leave_at = now + Secs(0.3, 3);
      break;
    case Kind::kStaller:
      c.leave_at = c.until_dropped ? kNever : now + Secs(15, 90);
      break;
    default:
      break;
  }
}

void Soak::OnRefused(Client& c, Clock::time_point now) {
  c.refused = true;
  c.refused_at = now;
  if (c.kind != Kind::kGarbage && c.kind != Kind::kVanisher) c.leave_at = kNever;  // the relay closes it
  if (c.kind == Kind::kStaller) c.reads = true;  // to see the refusal whole
  if (c.kind == Kind::kReader) next_reader_ = std::max(next_reader_, now + milliseconds(500));
}

int Soak::ReadersWithSlot(const Client* other_than) const {
  int count = 0;
  for (const Client* c : open_) {
    if (c != other_than && c->kind == Kind::kReader && c->slot && !c->done) ++count;
  }
  return count;
}

// Clients of ours that hold a slot or may get one.
int Soak::SlotHolders() const {
  int count = 0;
  for (const Client* c : open_) {
    if (!c->done && !c->refused && !c->relay_refused && !(c->relay_released && !c->slot)) ++count;
  }
  return count;
}

int Soak::OpenOf(Kind kind) const {
  return static_cast<int>(std::count_if(open_.begin(), open_.end(),
                                        [kind](const Client* c) { return c->kind == kind && !c->done; }));
}

void Soak::Spawn(Clock::time_point now) {
  if (open_.size() >= kMaxOpenClients) return;
  // Readers: one at a time, when a slot is free.
  const int readers = static_cast<int>(std::count_if(open_.begin(), open_.end(), [](const Client* c) {
    return c->kind == Kind::kReader && !c->done && !c->refused;
  }));
  if (now >= next_reader_ && readers < kSteadyReaders && SlotHolders() < kSlots) {
    StartClient(Kind::kReader);
    next_reader_ = now + milliseconds(200);
  }
  if (now >= next_burst_) {
    const int count = UniformInt(5, 15);
    for (int i = 0; i < count && open_.size() < kMaxOpenClients; ++i) StartClient(Kind::kBurst);
    next_burst_ = now + Secs(8, 20);
  }
  if (now >= next_staller_ && OpenOf(Kind::kStaller) < kMaxStallers) {
    const bool one_stays = std::any_of(open_.begin(), open_.end(), [](const Client* c) {
      return c->kind == Kind::kStaller && c->until_dropped && !c->done;
    });
    if (Client* c = StartClient(Kind::kStaller)) c->until_dropped = !one_stays;
    next_staller_ = now + Secs(20, 60);
  }
  if (now >= next_garbage_ && OpenOf(Kind::kGarbage) < kMaxGarbage) {
    StartClient(Kind::kGarbage);
    next_garbage_ = now + Secs(6, 20);
  }
  if (now >= next_vanisher_) {
    StartClient(Kind::kVanisher);
    next_vanisher_ = now + Secs(2, 6);
  }
}

void Soak::Tend(Client& c, Clock::time_point now) {
  if (c.done) return;
  if (c.connecting) {
    if (now - c.started > kAnswerTimeout) {
      ++connect_timeouts_;
      Close(c, now);
    }
    return;
  }
  const bool answers_seen = c.reads || c.kind == Kind::kStaller;
  if (answers_seen && !c.slot && !c.refused && now - c.connected > kAnswerTimeout) {
    ++unanswered_;
    Close(c, now);
    return;
  }
  if (c.refused && c.reads && now - c.refused_at > kRefusedCloseTimeout) {
    ++refused_left_open_;
    Close(c, now);
    return;
  }
  if (now >= c.leave_at) Leave(c, now);
}

void Soak::Leave(Client& c, Clock::time_point now) {
  switch (c.kind) {
    case Kind::kReader:
      // Another reader keeps a slot meanwhile.
      if (c.slot && churn_ && ReadersWithSlot(&c) == 0) {
        c.leave_at = now + seconds(2);
        return;
      }
      ReadFrom(c, now);
      if (!c.done) Close(c, now);
      return;
    case Kind::kBurst:
    case Kind::kGarbage:
    case Kind::kFinal:
      ReadFrom(c, now);
      if (!c.done) Close(c, now);
      return;
    case Kind::kStaller:
      Close(c, now);  // unread bytes: the kernel resets the connection
      return;
    case Kind::kVanisher:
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
      return;
  }
}

void Soak::Close(Client& c, Clock::time_point now) {
  if (c.done) return;
  if (c.fd >= 0) ::close(c.fd);
  c.fd = -1;
  c.closed_by_us = true;
  c.ended = now;
  c.done = true;
}

void Soak::OnEnded(Client& c, Clock::time_point now, bool reset) {
  if (c.done) return;
  ::close(c.fd);
  c.fd = -1;
  c.ended_by_relay = true;
  c.reset_by_relay = reset;
  c.ended = now;
  c.done = true;
}

// A staller never reads: it peeks at the first line to learn its answer.
void Soak::Classify(Client& c, Clock::time_point now) {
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

void Soak::ReadFrom(Client& c, Clock::time_point now) {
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
    if (c.pending.size() > 4096) {  // no line is that long
      ++c.other_lines;
      c.pending.clear();
    }
  }
}

void Soak::OnLine(Client& c, std::string_view line, Clock::time_point now) {
  const bool coded = line.size() >= 4 && line[3] == ' ' && std::isdigit(static_cast<unsigned char>(line[0])) &&
                     std::isdigit(static_cast<unsigned char>(line[1])) &&
                     std::isdigit(static_cast<unsigned char>(line[2]));
  const int code = coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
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
  const long ms = code >= 200 && time_end != std::string_view::npos ? bench::UtcFieldMs(line.substr(4, time_end - 4)) : -1;
  const long offset = ms - kFirstPairMs;
  if (ms < 0 || offset < 0 || offset % kNominalMs != 0 || offset / kNominalMs >= pair_count_) {
    ++c.other_lines;
    return;
  }
  const int k = static_cast<int>(offset / kNominalMs);
  report_bytes_ += static_cast<long long>(line.size()) + 2;
  ++report_lines_;
  const auto at = std::lower_bound(c.got.begin(), c.got.end(), k);
  if (at != c.got.end() && *at == k) {
    ++c.repeated;
    return;
  }
  c.got.insert(at, k);
  if (!seen_any_[k]) {
    seen_any_[k] = 1;
    first_seen_[k] = now;
  }
  if (c.tracked) ++seen_tracked_[k];
}

bool Soak::WantsToWrite(const Client& c, Clock::time_point now) const {
  if (c.kind != Kind::kGarbage || c.done || c.connecting || c.garbage_left <= 0) return false;
  return c.flood || now >= c.next_garbage;
}

void Soak::SendGarbage(Client& c, Clock::time_point now) {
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
    garbage_total_ += n;
    c.garbage_left -= n;
    budget -= static_cast<size_t>(n);
    if (static_cast<size_t>(n) < size) break;
  }
  if (!c.flood) c.next_garbage = now + Secs(0.02, 0.3);
}

// "fixrelay: client 127.0.0.1:50312 connected (3 active)", "... refused:
// all 10 slots are taken", "... disconnected: closed (2 active)".
void Soak::ProcessStderr() {
  relay().ReadStderr();
  for (const bench::StderrLine& l : relay().TakeLines()) {
    if (json_->RelayLine(l)) continue;
    const std::string& text = l.text;
    const size_t at = text.find("client ");
    const size_t peer_end = at == std::string::npos ? at : text.find(' ', at + 7);
    if (peer_end == std::string::npos) {
      if (other_stderr_.size() < 40) other_stderr_.push_back(text);
      continue;
    }
    const std::string peer = text.substr(at + 7, peer_end - at - 7);
    const uint16_t port = static_cast<uint16_t>(std::atoi(peer.c_str() + peer.rfind(':') + 1));
    const std::string rest = text.substr(peer_end);
    const auto found = by_port_.find(port);
    Client* c = found == by_port_.end() ? nullptr : found->second;
    const size_t count_at = rest.rfind(" (");
    if (rest.rfind(" connected (", 0) == 0) {
      relay_clients_ = std::atoi(rest.c_str() + count_at + 2);
      if (c) c->relay_accepted = true;
    } else if (rest.rfind(" refused: ", 0) == 0) {
      if (c) c->relay_refused = true;
    } else if (rest.rfind(" disconnected: ", 0) == 0) {
      relay_clients_ = std::atoi(rest.c_str() + count_at + 2);
      const std::string reason = rest.substr(15, count_at - 15);
      ++release_reasons_[reason];
      if (c) {
        c->relay_released = true;
        c->relay_released_at = l.at;
        c->release_reason = reason;
        c->relay_dropped = reason == "stopped reading";
      }
    } else if (other_stderr_.size() < 40) {
      other_stderr_.push_back(text);
    }
    if (!c) ++stderr_unmatched_;
  }
}

// ---- the loop ---------------------------------------------------------------

// One round: the pair that is due, new and leaving clients, then whatever
// the relay and the clients have to say, waiting no later than `wake_by`.
void Soak::Step(Clock::time_point wake_by) {
  Clock::time_point now = Clock::now();
  if (next_pair_ < pair_count_ && now >= Due(next_pair_)) {
    const std::string& bytes = pairs_[next_pair_];
    if (::write(rig_.pty().master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      ++pty_short_writes_;
    }
    now = Clock::now();
    json_->PairWritten(next_pair_++, now);
  }
  if (!crash_status_ && !sigterm_sent_) {
    if (const std::optional<int> status = relay().Ended()) {
      crash_status_ = status;
      crash_at_ = now;
    }
  }
  if (churn_ && !crash_status_) Spawn(now);
  for (size_t i = 0; i < open_.size(); ++i) Tend(*open_[i], now);
  std::erase_if(open_, [](const Client* c) { return c->done; });
  if (!crash_status_) json_->Tend(now);

  Clock::time_point wake = std::min(wake_by, now + kLongestStep);
  if (next_pair_ < pair_count_) wake = std::min(wake, Due(next_pair_));
  std::vector<pollfd> fds;
  fds.push_back({rig_.pty().master, POLLIN, 0});
  fds.push_back({relay().stderr_fd(), POLLIN, 0});
  for (const Client* c : open_) {
    short events = 0;
    if (c->connecting) {
      events = POLLOUT;
    } else if (c->reads) {
      events = POLLIN | (WantsToWrite(*c, now) ? POLLOUT : 0);
    } else if (c->kind == Kind::kStaller) {
      events = c->slot ? POLLRDHUP : POLLIN;
    }
    // Vanishers that never read are not watched at all.
    fds.push_back({events != 0 ? c->fd : -1, events, 0});
  }
  json_->AddPollFds(fds);
  const auto wait_ns = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count());
  timespec timeout{static_cast<time_t>(wait_ns / 1000000000), static_cast<long>(wait_ns % 1000000000)};
  if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) > 0) {
    now = Clock::now();
    if (fds[0].revents != 0) rig_.pty().Drain();
    for (size_t i = 0; i < open_.size(); ++i) {
      Client& c = *open_[i];
      const short revents = fds[i + 2].revents;
      if (revents == 0 || c.done) continue;
      if (c.connecting) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0) {
          ++connect_failures_;
          connect_failure_text_ = std::string("connect: ") + std::strerror(error);
          Close(c, now);
        } else {
          OnConnected(c, now);
        }
        continue;
      }
      if (c.reads) {
        if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(c, now);
        if (!c.done && (revents & POLLOUT)) SendGarbage(c, now);
      } else if (c.kind == Kind::kStaller) {
        if (!c.slot) {
          Classify(c, now);
        } else {
          int error = 0;
          socklen_t size = sizeof error;
          ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
          OnEnded(c, now, error == ECONNRESET);
        }
      }
    }
    json_->Polled(fds, now);
  }
  ProcessStderr();
  std::erase_if(open_, [](const Client* c) { return c->done; });
}

Sample Soak::TakeSample(const std::string& label) {
  Sample s;
  s.label = label;
  const pid_t pid = relay().pid();
  if (pid > 0) {
    s.rss = bench::StatusKib(pid, "VmRSS");
    s.hwm = bench::StatusKib(pid, "VmHWM");
    s.anon = bench::StatusKib(pid, "RssAnon");
    s.fds = static_cast<int>(bench::OpenDescriptors(pid).size());
  }
  s.relay_clients = relay_clients_;
  s.open_clients = static_cast<int>(open_.size());
  s.connects = static_cast<long>(clients_.size());
  s.garbage = garbage_total_;
  s.json_clients = json_->relay_count();
  s.churns = json_->churns();
  const auto dropped = release_reasons_.find("stopped reading");
  s.drops = (dropped != release_reasons_.end() ? dropped->second : 0) + json_->staller_drops();
  s.slowloris = json_->slowloris_closes();
  return s;
}

void Soak::PrintSample(const Sample& s) {
  if (s.rss < 0) {
    std::printf("  %-14s relay gone\n", s.label.c_str());
  } else {
    std::printf("  %-14s %7.2f %7.2f %7.2f %6d %8d %8d %9ld %8.1f %5d %8ld %6ld %6ld\n", s.label.c_str(), Mb(s.rss),
                Mb(s.hwm), Mb(s.anon), s.fds, s.relay_clients, s.open_clients, s.connects,
                static_cast<double>(s.garbage - garbage_printed_) / 1e6, s.json_clients, s.churns, s.drops,
                s.slowloris);
  }
  garbage_printed_ = s.garbage;
  std::fflush(stdout);
}

bool Soak::Run() {
  ::signal(SIGPIPE, SIG_IGN);
  if (const common::Status started = rig_.Start(options_.program, true); !started.ok()) {
    error_ = started.message();
    return false;
  }

  // Pairs with times of their own; spaced one polling delay / pair count
  // longer than the nominal period, so the write phase walks once through
  // the relay's read cycle.
  pair_count_ = std::max(1, static_cast<int>(options_.seconds * kRateHz));
  period_ms_ = kNominalMs + static_cast<double>(kPollingDelayMs) / pair_count_;
  for (int k = 0; k < pair_count_; ++k) pairs_.push_back(bench::Pair(bench::UtcField(kFirstPairMs + k * kNominalMs)));
  first_seen_.assign(pair_count_, Clock::time_point{});
  seen_tracked_.assign(pair_count_, 0);
  seen_any_.assign(pair_count_, 0);
  json_ = std::make_unique<bench::SoakJsonClients>(rig_.json_port(), options_.seed, pair_count_, kFirstPairMs,
                                                   kNominalMs);
  garbage_pool_.resize(kGarbagePool);
  for (size_t i = 0; i < kGarbagePool; ++i) {
    // Half binary, half printable text with a line end now and then.
    garbage_pool_[i] = i < kGarbagePool / 2 ? static_cast<char>(rng_())
                       : Chance(0.02)      ? '\n'
                                           : static_cast<char>(UniformInt(32, 126));
  }

  // One client of each port comes and goes first, so that whatever the
  // relay sets up on its first connection is there before the figures at
  // rest are taken.
  for (const uint16_t port : {rig_.port(), rig_.json_port()}) {
    const common::StatusOr<bench::LoopbackConnection> connection = bench::ConnectTo(port);
    if (!connection.ok()) {
      error_ = connection.status().message();
      return false;
    }
    const int fd = connection->fd;
    const std::string peer = Format(":%u ", connection->local_port);
    const bool greeted = relay().WaitForLine(
        [&](const std::string& l) { return l.find(peer + "connected") != std::string::npos; },
        bench::RelayRig::kStartTimeout).has_value();
    ::close(fd);
    if (!greeted || !relay().WaitForLine(
                        [&](const std::string& l) { return l.find(peer + "disconnected") != std::string::npos; },
                        bench::RelayRig::kStartTimeout)) {
      error_ = Format("the relay did not take and release a first client on port %u", port);
      return false;
    }
    relay().TakeLines();
    ::usleep(500 * 1000);
  }
  fds_before_ = bench::OpenDescriptors(relay().pid());
  before_ = TakeSample("at rest");

  std::printf("JSON port %u (an unused port named in monitor.ini; the relay's start-up line confirms it)\n",
              rig_.json_port());
  std::printf("relay figures (MB; descriptors; clients as the relay counts them, open on this side; connects so "
              "far; MB of garbage sent since the row before; the relay's JSON clients; so far: JSON churn "
              "connections, stalled clients dropped on both ports, slowloris closed)\n");
  std::printf("  %-14s %7s %7s %7s %6s %8s %8s %9s %8s %5s %8s %6s %6s\n", "", "VmRSS", "VmHWM", "RssAnon", "fds",
              "relay's", "open", "connects", "garbage", "json", "churn", "drops", "slowl.");
  PrintSample(before_);

  // The load.
  load_start_ = Clock::now();
  first_write_ = load_start_ + milliseconds(2 * kPollingDelayMs);
  next_reader_ = load_start_;
  next_staller_ = load_start_ + seconds(1);
  next_vanisher_ = load_start_ + seconds(3);
  next_garbage_ = load_start_ + seconds(5);
  next_burst_ = load_start_ + seconds(8);
  churn_ = true;
  json_->StartLoad(load_start_);
  const double warm_up = std::min(kWarmUpSeconds, options_.seconds / 2);
  std::vector<double> sample_times;
  for (double t = Seconds(kSampleEvery); t < options_.seconds; t += Seconds(kSampleEvery)) sample_times.push_back(t);
  sample_times.push_back(warm_up);
  std::sort(sample_times.begin(), sample_times.end());
  sample_times.erase(std::unique(sample_times.begin(), sample_times.end()), sample_times.end());
  size_t next_sample = 0;
  bool warm_taken = false;
  auto at_seconds = [&](double t) {
    return load_start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
  };
  Clock::time_point load_end = kNever;
  while (!RelayGone()) {
    const Clock::time_point now = Clock::now();
    if (next_pair_ == pair_count_ && load_end == kNever) load_end = now + kDrain;
    if (now >= load_end) break;
    if (next_sample < sample_times.size() && now >= at_seconds(sample_times[next_sample])) {
      const double t = sample_times[next_sample++];
      Sample s = TakeSample(Format("%.0f s", t));
      samples_.push_back(s);
      PrintSample(s);
      if (!warm_taken && t >= warm_up) {
        warm_ = s;
        warm_taken = true;
      }
      continue;
    }
    Clock::time_point wake = load_end;
    if (next_sample < sample_times.size()) wake = std::min(wake, at_seconds(sample_times[next_sample]));
    Step(wake);
  }
  churn_ = false;
  json_->EndLoad(Clock::now());
  end_of_load_ = TakeSample(Format("%.0f s, end", T(Clock::now())));
  if (!warm_taken) warm_ = end_of_load_;
  PrintSample(end_of_load_);

  // Every client leaves; the relay at rest again.
  if (!RelayGone()) {
    const Clock::time_point now = Clock::now();
    for (Client* c : open_) {
      if (c->reads && !c->done) ReadFrom(*c, now);
      Close(*c, now);
    }
    std::erase_if(open_, [](const Client* c) { return c->done; });
    json_->LeaveAll(now);
    const Clock::time_point limit = Clock::now() + kReleaseTimeout;
    auto all_released = [&] {
      return relay_clients_ == 0 && json_->AllReleased() &&
             std::all_of(clients_.begin(), clients_.end(), [](const auto& c) {
               return !c->relay_accepted || c->relay_released;
             });
    };
    while (!RelayGone() && !all_released() && Clock::now() < limit) Step(limit);
    rest_reached_ = all_released();
    const Clock::time_point settle = Clock::now() + kRestSettle;
    while (!RelayGone() && Clock::now() < settle) Step(settle);
  }
  if (!RelayGone()) {
    fds_after_ = bench::OpenDescriptors(relay().pid());
    after_ = TakeSample("at rest");
    json_->NoteRest();
    PrintSample(after_);
  }

  // A new client must be answered; then SIGTERM with clients connected.
  if (!RelayGone()) {
    Client* probe = StartClient(Kind::kFinal, true);
    const Clock::time_point limit = Clock::now() + kAnswerTimeout;
    while (probe && !RelayGone() && !probe->slot && !probe->refused && !probe->done && Clock::now() < limit) {
      Step(limit);
    }
    if (probe) {
      probe_answered_ = probe->slot;
      probe_ms_ = Ms(probe->greeted - probe->started);
      probe_text_ = probe->slot ? "greeting" : probe->refused ? "refusal" : probe->done ? "closed" : "nothing";
    }
    json_->StartProbe();
    const Clock::time_point json_limit = Clock::now() + kAnswerTimeout;
    while (!RelayGone() && !json_->ProbeDone() && Clock::now() < json_limit) Step(json_limit);
    json_probe_answered_ = json_->ProbeAnswered();
  }
  if (!RelayGone()) {
    for (int i = 0; i < kFinalReaders; ++i) StartClient(Kind::kFinal, true);
    StartClient(Kind::kGarbage, true);  // a trickle of garbage while the relay says good-bye
    const Clock::time_point limit = Clock::now() + kAnswerTimeout;
    auto answered = [&] {
      return std::all_of(open_.begin(), open_.end(), [](const Client* c) { return c->slot || c->refused || c->done; });
    };
    while (!RelayGone() && !answered() && Clock::now() < limit) Step(limit);
    const Clock::time_point settle = Clock::now() + milliseconds(500);
    while (!RelayGone() && Clock::now() < settle) Step(settle);
  }
  if (!RelayGone()) {
    sigterm_sent_ = true;
    const Clock::time_point sigterm_at = Clock::now();
    relay().Signal(SIGTERM);
    const Clock::time_point limit = sigterm_at + kShutdownTimeout;
    while (!open_.empty() && Clock::now() < limit) Step(limit);
    exit_status_ = relay().WaitForEnd(limit - Clock::now());
    exit_ms_ = Ms(Clock::now() - sigterm_at);
    const Clock::time_point now = Clock::now();
    for (Client* c : open_) Close(*c, now);
    open_.clear();
    ProcessStderr();
  }
  for (Client* c : open_) Close(*c, Clock::now());
  open_.clear();
  Report();
  return true;
}

// ---- results ------------------------------------------------------------------

void Soak::Report() {
  const auto& all = clients_;
  std::printf("\n");
  if (crash_status_) {
    std::printf("THE RELAY ENDED during the load, %.1f s in: %s\n", T(crash_at_),
                bench::DescribeWaitStatus(*crash_status_).c_str());
  }

  // Per behaviour.
  struct Totals {
    long connects = 0, slots = 0, refused = 0, dropped = 0, ended = 0, closed = 0;
    long long garbage = 0;
    long floods = 0;
    std::array<long, 3> vanish{};
    double drop_min = 1e9, drop_max = 0;
  };
  std::array<Totals, kKinds> totals{};
  for (const auto& owned : all) {
    const Client& c = *owned;
    Totals& t = totals[Index(c.kind == Kind::kGarbage && c.final_phase ? Kind::kFinal : c.kind)];
    ++t.connects;
    if (c.relay_accepted || c.slot) ++t.slots;
    if (c.relay_refused || c.refused) ++t.refused;
    const bool holds_slot = (c.relay_accepted || c.slot) && !c.refused;
    if (c.relay_dropped) {
      // The relay's kernel still holds what it could not send, so a dropped
      // staller sees neither reset nor end: the relay's own line tells when.
      ++t.dropped;
      const double held = Seconds(c.relay_released_at - c.connected);
      t.drop_min = std::min(t.drop_min, held);
      t.drop_max = std::max(t.drop_max, held);
    } else if (holds_slot && c.ended_by_relay && !c.final_phase) {
      ++t.ended;
    }
    if (c.closed_by_us) ++t.closed;
    t.garbage += c.garbage_sent;
    if (c.flood) ++t.floods;
    if (c.kind == Kind::kVanisher) ++t.vanish[static_cast<int>(c.vanish)];
  }
  std::printf("clients, by behaviour (slot and refused as the relay said on standard error)\n");
  std::printf("  %-16s %8s %6s %8s %13s %13s %10s\n", "", "connects", "slot", "refused", "dropped as", "ended by", "closed");
  std::printf("  %-16s %8s %6s %8s %13s %13s %10s\n", "", "", "", "", "not reading", "the relay *", "by us");
  for (int k = 0; k < kKinds; ++k) {
    const Totals& t = totals[k];
    std::printf("  %-16s %8ld %6ld %8ld %13ld %13ld %10ld\n", kKindNames[k], t.connects, t.slots, t.refused,
                t.dropped, t.ended, t.closed);
  }
  std::printf("  * while holding a slot, before it closed, for another reason than not reading\n");
  const Totals& stallers = totals[Index(Kind::kStaller)];
  if (stallers.dropped > 0) {
    std::printf("  stallers dropped by the relay %.0f to %.0f s after they connected (reports come at about %.0f "
                "B/s; the relay drops past %ld B unsent, after what the kernel holds)\n",
                stallers.drop_min, stallers.drop_max,
                report_lines_ > 0 ? kRateHz * static_cast<double>(report_bytes_) / report_lines_ : 0.0,
                kRelayQueueLimit);
  }
  const Totals& garbage = totals[Index(Kind::kGarbage)];
  long long garbage_bytes = garbage.garbage + totals[Index(Kind::kFinal)].garbage;
  std::printf("  garbage sent: %.1f MB (%ld floods of 16 to 128 MiB, %ld trickles)\n", garbage_bytes / 1e6,
              garbage.floods, garbage.connects - garbage.floods);
  const Totals& vanishers = totals[Index(Kind::kVanisher)];
  std::printf("  vanishers: %ld %s, %ld %s, %ld %s\n", vanishers.vanish[0], kVanishNames[0], vanishers.vanish[1],
              kVanishNames[1], vanishers.vanish[2], kVanishNames[2]);
  std::printf("  the relay's reasons for a disconnect:");
  for (const auto& [reason, count] : release_reasons_) std::printf(" %s %ld;", reason.c_str(), count);
  std::printf("\n");

  // Answers and releases.
  long refused_read = 0, refused_whole = 0, held = 0, released = 0;
  std::vector<std::string> refusal_faults, release_faults;
  for (const auto& owned : all) {
    const Client& c = *owned;
    if (c.refused && c.reads) {
      ++refused_read;
      const bool whole = c.refusal_lines == 3 && c.greeting_lines == 0 && c.got.empty() && c.ended_by_relay &&
                         c.pending.empty();
      if (whole) {
        ++refused_whole;
      } else if (refusal_faults.size() < 10) {
        refusal_faults.push_back(Format("client %d (%s, port %u): %d refusal lines, %d greeting lines, %s", c.id,
                                        kKindNames[Index(c.kind)], c.port, c.refusal_lines, c.greeting_lines,
                                        c.ended_by_relay ? "closed by the relay" : "left open by the relay"));
      }
    }
    if (c.relay_accepted && !c.final_phase) {
      ++held;
      if (c.relay_released) {
        ++released;
      } else if (release_faults.size() < 10) {
        release_faults.push_back(Format("client %d (%s, port %u), %s at %.1f s", c.id, kKindNames[Index(c.kind)],
                                        c.port, c.closed_by_us ? "closed" : "ended", T(c.ended)));
      }
    }
  }
  std::printf("refusals: %ld of %ld refused clients that read got the three 150 lines and nothing else and were "
              "closed by the relay\n", refused_whole, refused_read);
  for (const std::string& f : refusal_faults) std::printf("  %s\n", f.c_str());
  std::printf("releases: %ld of %ld clients that held a slot were released by the relay after they left; its "
              "count of clients at rest: %s\n", released, held,
              after_.relay_clients >= 0 ? std::to_string(after_.relay_clients).c_str() : "none");
  if (!crash_status_) {
    for (const std::string& f : release_faults) std::printf("  not released: %s\n", f.c_str());
  }
  if (connect_failures_ + connect_timeouts_ + unanswered_ + refused_left_open_ > 0) {
    std::printf("connections: %ld failed (%s), %ld not established in 5 s, %ld with neither greeting nor refusal "
                "in 5 s, %ld refused but not closed in 5 s\n", connect_failures_, connect_failure_text_.c_str(),
                connect_timeouts_, unanswered_, refused_left_open_);
  }
  if (stderr_unmatched_ > 0) std::printf("relay lines naming no client of ours: %ld\n", stderr_unmatched_);
  if (!other_stderr_.empty()) {
    std::printf("the relay also said:\n");
    for (const std::string& l : other_stderr_) std::printf("  %s\n", l.c_str());
  }

  // Lines.
  const int written = next_pair_;
  long merged = 0, unseen = 0, uncovered = 0;
  for (int k = 0; k < written; ++k) {
    if (seen_any_[k]) continue;
    if (k + 1 < written && seen_any_[k + 1]) {
      ++merged;
    } else {
      ++unseen;
    }
  }
  long expected = 0, lost = 0, received = 0, repeated = 0, other = 0;
  int readers_losing = 0, readers_checked = 0;
  std::vector<std::string> losses;
  std::vector<char> covered(written, 0);
  for (const auto& owned : all) {
    const Client& c = *owned;
    if (!c.tracked) continue;
    repeated += c.repeated;
    other += c.other_lines;
    received += static_cast<long>(c.got.size());
    if (!c.slot || c.refused) continue;
    ++readers_checked;
    const Clock::time_point from = c.greeted + kInFlight;
    const Clock::time_point to = c.ended - kInFlight;
    long lost_here = 0;
    for (int k = 0; k < written; ++k) {
      if (!seen_any_[k] || first_seen_[k] <= from || first_seen_[k] >= to) continue;
      covered[k] = 1;
      const bool got = std::binary_search(c.got.begin(), c.got.end(), k);
      if (seen_tracked_[k] - (got ? 1 : 0) < 1) continue;  // no other reader got it
      ++expected;
      if (got) continue;
      ++lost_here;
      if (losses.size() < 12) {
        losses.push_back(Format("client %d (%s, port %u, slot %.2f to %.2f s%s) missed %s, first seen at %.2f s by %d "
                                "reader(s)", c.id, kKindNames[Index(c.kind)], c.port, T(c.greeted), T(c.ended),
                                c.ended_by_relay ? ", ended by the relay" : "",
                                bench::UtcField(kFirstPairMs + k * kNominalMs).c_str(), T(first_seen_[k]),
                                seen_tracked_[k]));
      }
    }
    lost += lost_here;
    if (lost_here > 0) ++readers_losing;
  }
  for (int k = 0; k < written; ++k) {
    if (seen_any_[k] && !covered[k]) ++uncovered;
  }
  std::printf("lines: %d pairs written (%ld short writes to the pty), period %.4f ms\n", written, pty_short_writes_,
              period_ms_);
  std::printf("  well-behaved readers (readers and bursts with a slot): %d, %ld report lines received\n",
              readers_checked, received);
  std::printf("  lines lost by them: %ld of %ld expected, at %d reader(s)\n", lost, expected, readers_losing);
  for (const std::string& l : losses) std::printf("    %s\n", l.c_str());
  std::printf("  pairs merged by the relay's read: %ld%s; pairs seen by no client otherwise: %ld\n", merged,
              merged > 0 ? Format(" (1 in %.0f)", static_cast<double>(written) / merged).c_str() : "", unseen);
  std::printf("  reports with no well-behaved reader connected (not checked): %ld; repeated reports: %ld; other "
              "lines: %ld\n", uncovered, repeated, other);

  // The end.
  long final_readers = 0, final_closing = 0;
  bool garbage_closing = false, garbage_present = false;
  for (const auto& owned : all) {
    const Client& c = *owned;
    if (!c.final_phase || !c.slot) continue;
    if (c.kind == Kind::kFinal) {
      ++final_readers;
      if (c.closing_lines == 1) ++final_closing;
    } else {
      garbage_present = true;
      garbage_closing = c.closing_lines == 1;
    }
  }
  const bool alive = !crash_status_;
  std::printf("end: relay %s after the load; a new client got %s%s\n",
              alive ? "alive" : "GONE", probe_text_.empty() ? "no chance" : probe_text_.c_str(),
              probe_answered_ ? Format(" after %.1f ms", probe_ms_).c_str() : "");
  if (alive) {
    std::printf("  SIGTERM: %s after %.0f ms; closing line \"199 ...\" at %ld of %ld readers%s\n",
                exit_status_ ? bench::DescribeWaitStatus(*exit_status_).c_str() : "NOT ENDED within 10 s", exit_ms_,
                final_closing, final_readers,
                garbage_present ? (garbage_closing ? " and at the garbage sender" : ", NOT at the garbage sender") : "");
  }

  // Targets.
  std::printf("\ntargets\n");
  const bool memory_known = warm_.rss >= 0 && end_of_load_.rss >= 0;
  const bool memory_flat = memory_known && end_of_load_.rss <= warm_.rss + kMemoryToleranceKib &&
                           (after_.rss < 0 || after_.rss <= warm_.rss + kMemoryToleranceKib);
  auto megabytes = [](long kib) { return kib >= 0 ? Format("%.2f MB", Mb(kib)) : std::string("unknown"); };
  std::printf("  memory flat       VmRSS %s after warm-up (%s), %s at the end of the load, %s at rest; "
              "target end <= start + 1 MB: %s\n", megabytes(warm_.rss).c_str(), warm_.label.c_str(),
              megabytes(end_of_load_.rss).c_str(), megabytes(after_.rss).c_str(), Verdict(memory_flat));
  long min_rss = std::numeric_limits<long>::max(), max_rss = 0;
  int min_fds = std::numeric_limits<int>::max(), max_fds = 0;
  std::vector<Sample> under_load = samples_;
  under_load.push_back(end_of_load_);
  for (const Sample& s : under_load) {
    if (s.rss < 0) continue;
    min_rss = std::min(min_rss, s.rss);
    max_rss = std::max(max_rss, s.rss);
    min_fds = std::min(min_fds, s.fds);
    max_fds = std::max(max_fds, s.fds);
  }
  // A step (one large allocation kept) or a slope (growth that goes on).
  const auto half = std::find_if(samples_.begin(), samples_.end(), [&](const Sample& s) {
    return s.rss >= 0 && std::atof(s.label.c_str()) >= options_.seconds / 2;
  });
  if (half != samples_.end() && end_of_load_.rss >= 0) {
    std::printf("                    over the second half of the load: VmRSS %.2f MB at %s, %.2f MB at the end "
                "(%+.2f MB)\n", Mb(half->rss), half->label.c_str(), Mb(end_of_load_.rss),
                Mb(end_of_load_.rss - half->rss));
  }
  if (max_rss > 0) {
    std::printf("                    under load (every 30 s and at the end): VmRSS %.2f to %.2f MB, descriptors %d "
                "to %d; VmHWM at the end %.2f MB; RssAnon %.2f MB at rest before, %.2f MB after\n", Mb(min_rss), Mb(max_rss),
                min_fds, max_fds, Mb(end_of_load_.hwm), Mb(before_.anon), Mb(after_.anon));
  }
  const bool fds_flat = after_.fds >= 0 && after_.fds == before_.fds && rest_reached_;
  std::printf("  descriptors flat  %d at rest before the load, %s after%s; target equal: %s\n", before_.fds,
              after_.fds >= 0 ? std::to_string(after_.fds).c_str() : "none", rest_reached_ ? "" : " (clients not all released)",
              Verdict(fds_flat));
  if (after_.fds >= 0 && fds_after_ != fds_before_) {
    for (const auto& [fd, target] : fds_before_) {
      const auto now = fds_after_.find(fd);
      if (now == fds_after_.end() || now->second != target) std::printf("                    before only: %d -> %s\n", fd, target.c_str());
    }
    int shown = 0;
    for (const auto& [fd, target] : fds_after_) {
      const auto then = fds_before_.find(fd);
      if ((then == fds_before_.end() || then->second != target) && shown++ < 20) {
        std::printf("                    after only: %d -> %s\n", fd, target.c_str());
      }
    }
  }
  long readers_dropped = totals[Index(Kind::kReader)].dropped + totals[Index(Kind::kReader)].ended +
                         totals[Index(Kind::kBurst)].dropped + totals[Index(Kind::kBurst)].ended;
  const bool nothing_lost = lost == 0 && readers_dropped == 0 && (!alive || final_closing == final_readers);
  std::printf("  nothing lost      %ld lines lost, %ld well-behaved readers dropped, \"199\" at %ld of %ld; "
              "target none lost: %s\n", lost, readers_dropped, final_closing, final_readers, Verdict(nothing_lost));
  const bool no_crash = alive && probe_answered_ && json_probe_answered_ && exit_status_ &&
                        WIFEXITED(*exit_status_) && WEXITSTATUS(*exit_status_) == 0;
  std::printf("  no crash          %s; target alive, answering, exit 0 on SIGTERM: %s\n",
              !alive ? Format("ended %.1f s into the load: %s", T(crash_at_),
                              bench::DescribeWaitStatus(*crash_status_).c_str()).c_str()
                     : Format("alive through the load, %s a new client, %s a new JSON client, %s",
                              probe_answered_ ? "answered" : "DID NOT ANSWER",
                              json_probe_answered_ ? "answered" : "DID NOT ANSWER",
                              exit_status_ ? bench::DescribeWaitStatus(*exit_status_).c_str() : "did not end on SIGTERM")
                           .c_str(),
              Verdict(no_crash));
  std::printf("  peak memory       VmHWM %s at the end of the load, %s at rest after (figure only)\n",
              megabytes(end_of_load_.hwm).c_str(), megabytes(after_.hwm).c_str());
  json_->Report(alive);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--minutes" && i + 1 < argc) {
      options.seconds = std::atof(argv[++i]) * 60;
    } else if (arg == "--seconds" && i + 1 < argc) {
      options.seconds = std::atof(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--fixrelay" && i + 1 < argc) {
      options.program = argv[++i];
    } else {
      std::fprintf(stderr, "usage: relay_soak [--minutes N | --seconds N] [--seed N] [--fixrelay PATH]\n");
      return 2;
    }
  }
  if (!(options.seconds >= 10 && options.seconds <= 6 * 3600)) {
    std::fprintf(stderr, "relay_soak: the load lasts 10 s to 6 h\n");
    return 2;
  }
  options.program = bench::FindRelay(options.program, FIXRELAY_PATH);
  std::error_code ec;
  if (options.program.empty() || !std::filesystem::is_regular_file(options.program, ec)) {
    std::fprintf(stderr, "relay_soak: no fixrelay program (%s); give --fixrelay PATH or set FIXRELAY\n",
                 options.program.empty() ? "none built here" : options.program.c_str());
    return 2;
  }
  options.program = std::filesystem::canonical(options.program).string();

  std::printf("fixrelay --headless: %s\n", options.program.c_str());
  std::printf("load %.0f s: GGA + RMC pairs at %d Hz from a pseudo-terminal, record mode and the JSON port; clients "
              "come and go (seed %llu)\n\n", options.seconds, kRateHz, static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);

  bench::RelayRig rig;
  Soak soak(options, rig);
  if (!soak.Run()) {
    std::printf("set-up failed: %s\n", soak.error().c_str());
    return 1;
  }
  return 0;
}
