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
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
  ~SoakJsonClients();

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

}  // namespace bench
