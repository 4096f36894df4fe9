#pragma once
// The loop of relay_soak: the relay in its rig (bench/relay_harness.h), the
// receiver's pairs written on their schedule, the clients of both ports
// (bench/soak_record_clients.h, bench/soak_json_clients.h) tended and
// polled in one ppoll, the relay's standard error handed to them, a row of
// figures every 30 s; then the phases after the load (every client leaves,
// the relay at rest, a probe of each port, SIGTERM with clients connected)
// and the report (bench/soak_report.h). What it checks is told at the top
// of bench/relay_soak.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/relay_harness.h"
#include "bench/soak_json_clients.h"
#include "bench/soak_record_clients.h"
#include "bench/soak_report.h"

namespace bench {

struct SoakOptions {
  double seconds = 600;  // the load
  uint64_t seed = 1;
  std::string program;  // fixrelay
};

// One soak; Run() once. `options` and `rig` must outlive it.
class Soak {
 public:
  static constexpr int kRateHz = 10;  // pairs a second

  Soak(const SoakOptions& options, RelayRig& rig) : options_(options), rig_(rig) {}
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;

  // Runs the soak and prints its report; the error when the set-up failed.
  common::Status Run();

 private:
  common::Status SetUp();
  common::Status FirstClients();
  void Load();
  void TakeRow(double t, double warm_up, bool& warm_taken);
  void Rest();
  void Probe();
  void Shutdown();

  void Step(Clock::time_point wake_by);
  void WriteDuePair();
  void NoteCrash(Clock::time_point now);
  std::vector<pollfd> PollFds(Clock::time_point now);
  void ProcessStderr();
  // Steps until `done` holds, the relay is gone or `limit` passed.
  template <typename Done>
  void StepUntil(Clock::time_point limit, Done done) {
    while (!RelayGone() && !done() && Clock::now() < limit) Step(limit);
  }
  Clock::time_point Due(int k) const;
  bool RelayGone() const { return outcome_.crash_status.has_value(); }
  RelayProcess& relay() { return rig_.relay(); }
  SoakSample TakeSample(const std::string& label);
  void PrintRow(const SoakSample& s);

  const SoakOptions& options_;
  RelayRig& rig_;
  std::unique_ptr<SoakRecordClients> record_;  // once the relay runs
  std::unique_ptr<SoakJsonClients> json_;

  int pair_count_ = 0;
  std::vector<std::string> pairs_;
  Clock::time_point first_write_{};
  bool sigterm_sent_ = false;
  long long garbage_printed_ = 0;  // at the last row printed
  SoakOutcome outcome_;
};

}  // namespace bench
