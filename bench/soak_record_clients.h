#pragma once
// The clients of the relay's record port in relay_soak, driven from the
// soak's own loop like bench/soak_json_clients.h (the loop polls their
// descriptors with its own and hands each line of the relay's standard
// error here). The behaviours, their numbers and what is checked are told
// at the top of bench/relay_soak.cpp: readers, bursts, stallers, garbage
// senders and vanishers while the load is on; a probe and final readers
// after it.
//
// Every pair k carries the time of day kFirstPairMs + k * the nominal
// period; a report line is matched to its pair by that time. Not for
// sharing between threads.

#include <poll.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/relay_harness.h"

namespace bench {

enum class SoakKind { kReader, kBurst, kStaller, kGarbage, kVanisher, kFinal };
constexpr int kSoakKinds = 6;
constexpr std::array<const char*, kSoakKinds> kSoakKindNames = {
    "readers", "bursts", "stallers", "garbage senders", "vanishers", "at the end"};
inline int KindIndex(SoakKind kind) { return static_cast<int>(kind); }

enum class Vanish { kReset, kHalfClose, kShutBoth };
constexpr std::array<const char*, 3> kVanishNames = {"reset (SO_LINGER 0)", "half-close, never read",
                                                     "shutdown both ways at once"};

// One client of the record port, as this side saw it and as the relay's
// standard error told of it.
struct SoakClient {
  int id = 0;
  SoakKind kind = SoakKind::kReader;
  bool final_phase = false;  // connected after the load, for the end checks
  int fd = -1;
  uint16_t port = 0;
  bool connecting = true;
  bool reads = true;     // consumes what the relay sends
  bool tracked = false;  // a well-behaved reader: its lines are checked
  bool done = false;
  Clock::time_point started{}, connected{}, greeted{}, refused_at{}, ended{};
  Clock::time_point leave_at = Clock::time_point::max();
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

// Who saw each pair's report: for the lines-lost count.
struct PairSightings {
  std::vector<Clock::time_point> first_seen;  // at any client
  std::vector<int> tracked;                   // well-behaved readers that got it
  std::vector<char> any;
};

// What went wrong or was odd on the way, for the report.
struct SoakTally {
  long connect_failures = 0;
  std::string connect_failure_text;
  long connect_timeouts = 0;
  long unanswered = 0;
  long refused_left_open = 0;
  long stderr_unmatched = 0;
  std::vector<std::string> other_stderr;  // the first few
  std::map<std::string, long> release_reasons;
  long long garbage_total = 0;
  long long report_bytes = 0;  // report lines received, CR LF included
  long report_lines = 0;
};

// How the client that came after the load was answered.
struct SoakProbe {
  bool answered = false;  // greeted
  std::string text;       // "greeting", "refusal", "closed", "nothing"; empty: never started
  double answer_ms = 0;   // from its connect to the greeting
};

class SoakRecordClients {
 public:
  // The relay's record port; `seed` drives every choice; pair_count pairs
  // at kFirstPairMs + k * pair_step_ms.
  SoakRecordClients(uint16_t port, uint64_t seed, int pair_count, long pair_step_ms);
  SoakRecordClients(const SoakRecordClients&) = delete;
  SoakRecordClients& operator=(const SoakRecordClients&) = delete;
  ~SoakRecordClients();

  // The load: clients come and go while it is on, from these times on.
  void StartLoad(Clock::time_point load_start);
  void EndLoad() { load_ = false; }

  // New clients (while the load is on and `spawn`), leaves and timeouts;
  // then the descriptors to poll, added at the end of `fds`, and what the
  // poll found in them.
  void Tend(Clock::time_point now, bool spawn);
  void AddPollFds(std::vector<pollfd>& fds, Clock::time_point now);
  void Polled(const std::vector<pollfd>& fds, Clock::time_point now);
  // A line of the relay's standard error that is not about a JSON client.
  void RelayLine(const StderrLine& line);

  // After the load: every client reads what it has and leaves; released
  // once the relay said so of every client it accepted.
  void LeaveAll(Clock::time_point now);
  bool AllReleased() const;
  // A new client after the load; done once greeted, refused or ended.
  void StartProbe();
  bool ProbeDone() const;
  SoakProbe probe() const;
  // Final readers and a garbage trickle that are there when the relay
  // ends; answered once each has its greeting, refusal or end.
  void StartFinal(int readers);
  bool AllAnswered() const;
  // Closes what is still open.
  void CloseAll(Clock::time_point now);

  int open_count() const { return static_cast<int>(open_.size()); }
  long connects() const { return static_cast<long>(clients_.size()); }
  int relay_count() const { return relay_count_; }  // as the relay last said
  long staller_drops() const;  // the relay's "stopped reading" so far
  const std::vector<std::unique_ptr<SoakClient>>& clients() const { return clients_; }
  const PairSightings& sightings() const { return sightings_; }
  const SoakTally& tally() const { return tally_; }

 private:
  double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng_); }
  int UniformInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  Clock::duration Secs(double low, double high) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Uniform(low, high)));
  }
  bool Chance(double p) { return Uniform(0, 1) < p; }

  SoakClient* StartClient(SoakKind kind, bool final_phase = false);
  void OnConnected(SoakClient& c, Clock::time_point now);
  void OnGreeted(SoakClient& c, Clock::time_point now);
  void OnRefused(SoakClient& c, Clock::time_point now);
  void Spawn(Clock::time_point now);
  void TendOne(SoakClient& c, Clock::time_point now);
  void Leave(SoakClient& c, Clock::time_point now);
  void Disappear(SoakClient& c, Clock::time_point now);
  void PolledOne(SoakClient& c, short revents, Clock::time_point now);
  void ReadFrom(SoakClient& c, Clock::time_point now);
  void Classify(SoakClient& c, Clock::time_point now);
  void OnLine(SoakClient& c, std::string_view line, Clock::time_point now);
  void OnReport(SoakClient& c, int k, Clock::time_point now);
  void SendGarbage(SoakClient& c, Clock::time_point now);
  bool WantsToWrite(const SoakClient& c, Clock::time_point now) const;
  void OnEnded(SoakClient& c, Clock::time_point now, bool reset);
  void Close(SoakClient& c, Clock::time_point now);
  void RemoveDone();
  int ReadersWithSlot(const SoakClient* other_than) const;
  int SlotHolders() const;
  int OpenOf(SoakKind kind) const;

  uint16_t port_;
  std::mt19937_64 rng_;
  int pair_count_;
  long pair_step_ms_;
  std::string garbage_pool_;
  bool load_ = false;
  Clock::time_point next_reader_{}, next_burst_{}, next_staller_{}, next_garbage_{}, next_vanisher_{};

  std::vector<std::unique_ptr<SoakClient>> clients_;
  std::vector<SoakClient*> open_;
  std::vector<SoakClient*> polled_;
  size_t polled_from_ = 0;
  std::unordered_map<uint16_t, SoakClient*> by_port_;
  SoakClient* probe_ = nullptr;
  int relay_count_ = 0;
  PairSightings sightings_;
  SoakTally tally_;
};

}  // namespace bench
