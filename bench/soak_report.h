#pragma once
// What relay_soak prints: a row of the relay's figures every 30 s, and at
// the end the figures of the run and whether each target was met (the
// targets are told at the top of bench/relay_soak.cpp). Printing only:
// nothing here decides how the soak runs, and no figure ends the program.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/relay_harness.h"
#include "bench/soak_json_clients.h"
#include "bench/soak_record_clients.h"

namespace bench {

// The relay's figures at one moment, and the clients' so far.
struct SoakSample {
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

// How the soak went, as the harness saw it.
struct SoakOutcome {
  double seconds = 0;  // the load's planned length
  int rate_hz = 0;     // pairs a second; pair k's time is kFirstPairMs + k * pair_step_ms
  long pair_step_ms = 0;
  Clock::time_point load_start{};
  int pairs_written = 0;
  long pty_short_writes = 0;
  double period_ms = 0;
  std::optional<int> crash_status;  // the relay ended during the load
  Clock::time_point crash_at{};
  SoakSample before, warm, end_of_load, after;  // at rest, after the warm-up, ...
  std::vector<SoakSample> samples;              // every 30 s under load
  std::map<int, std::string> fds_before, fds_after;
  bool rest_reached = false;  // every client released after the load
  SoakProbe probe;
  bool json_probe_answered = false;
  std::optional<int> exit_status;  // after SIGTERM
  double exit_ms = 0;
};

// The heading of the rows, and a row; `garbage_before` is the garbage
// count of the row before.
void PrintSampleHeading();
void PrintSample(const SoakSample& sample, long long garbage_before);

// The figures of the whole run, the record port's, then the JSON port's.
void PrintSoakReport(const SoakOutcome& outcome, const SoakRecordClients& record, const SoakJsonClients& json);

}  // namespace bench
