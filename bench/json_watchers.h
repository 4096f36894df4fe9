#pragma once
// Ten clients that watch a server of the gpsd JSON protocol (the relay's
// JSON port, or the gpsd daemon) while a pseudo-terminal feeds the server
// GGA + RMC pairs, one pair per receiver cycle. Every pair carries a time of
// its own, and the server copies it into its TPV object, so each TPV is
// matched to the write that caused it: the latency is from the pair written
// to the pty to the first TPV with its time at each client.
//
// A few pairs go out before the measured ones, so that a server that learns
// which sentence ends a cycle has seen a whole cycle first.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bench/relay_harness.h"

namespace bench {

struct WatchRun {
  int pairs = 0;
  ProcessUsage server;               // during the pairs and their drain
  std::vector<double> latencies_ms;  // every matched TPV at every client, sorted
  std::vector<double> spreads_ms;    // first to last client, per pair all got, sorted
  long lost = 0;                     // pairs a client got no TPV of, all clients
  int worst_lost = 0;                // of the client that missed the most
  long repeated = 0;                 // further TPVs with a time already seen
  int clients_closed = 0;
};

// The millisecond of the day in a TPV line's "time", e.g.
// {"class":"TPV",...,"time":"1994-03-23T10:00:00.200Z",...}; -1 for a line
// that is no TPV or has no such time.
inline long TpvTimeOfDayMs(std::string_view line) {
  if (line.find("\"class\":\"TPV\"") == std::string_view::npos) return -1;
  const size_t key = line.find("\"time\":\"");
  if (key == std::string_view::npos) return -1;
  const size_t t = line.find('T', key + 8);
  if (t == std::string_view::npos || t + 13 > line.size()) return -1;
  const std::string_view clock = line.substr(t + 1, 12);  // hh:mm:ss.sss
  if (clock[2] != ':' || clock[5] != ':' || clock[8] != '.') return -1;
  std::string digits;
  for (char c : clock) {
    if (c != ':') digits += c;
  }
  return UtcFieldMs(digits);
}

namespace json_watchers_detail {

using common::Status;
using common::StatusOr;

struct Watcher {
  Watcher() = default;
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (fd >= 0) ::close(fd);
  }

  int fd = -1;
  std::string pending;
  bool watching = false;  // its WATCH answer came
  bool closed = false;
  std::vector<Clock::time_point> arrival;  // per pair; epoch: none yet
  long repeated = 0;
};

inline void Read(Watcher& w, const std::unordered_map<long, int>& pair_of_ms) {
  ReceiveLines(w.fd, "\n", w.pending, w.closed, [&](std::string_view line, Clock::time_point now) {
    if (line.find("\"class\":\"WATCH\"") != std::string_view::npos) w.watching = true;
    const auto found = pair_of_ms.find(TpvTimeOfDayMs(line));
    if (found == pair_of_ms.end()) return;
    Clock::time_point& at = w.arrival[static_cast<size_t>(found->second)];
    if (at == Clock::time_point{}) {
      at = now;
    } else {
      ++w.repeated;
    }
  });
}

constexpr int kClients = 10;
constexpr int kWarmUpPairs = 5;
constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kDrain = std::chrono::seconds(1);

// The pairs of one run: pair k at the time of day kFirstPairMs + k * period_ms.
struct WatchedPairs {
  int count = 0;
  long period_ms = 0;
  std::unordered_map<long, int> of_ms;  // the pair of a time of day
  std::vector<Clock::time_point> written;
};

inline Status WritePair(const Pty& pty, long ms) {
  const std::string pair = Pair(UtcField(ms));
  if (::write(pty.master, pair.data(), pair.size()) == static_cast<ssize_t>(pair.size())) return Status::Ok();
  return Status::IoError("short write to the pseudo-terminal");
}

// Connects the watchers once the server listens; each asks for JSON reports.
inline Status ConnectWatchers(uint16_t port, size_t pair_count, Clock::time_point give_up,
                              std::vector<Watcher>& watchers) {
  for (Watcher& w : watchers) {
    StatusOr<LoopbackConnection> connection = ConnectTo(port);
    while (!connection.ok() && Clock::now() < give_up) {
      ::usleep(20000);
      connection = ConnectTo(port);
    }
    if (!connection.ok()) return connection.status();
    w.fd = connection->fd;
    w.arrival.assign(pair_count, Clock::time_point{});
    const std::string watch = "?WATCH={\"enable\":true,\"json\":true};\n";
    ::send(w.fd, watch.data(), watch.size(), MSG_NOSIGNAL);
  }
  return Status::Ok();
}

// Waits for every watcher's WATCH answer; then a few pairs before the
// measured ones.
inline Status WarmUp(const Pty& pty, const WatchedPairs& pairs, Clock::time_point give_up,
                     std::vector<Watcher>& watchers) {
  while (!std::all_of(watchers.begin(), watchers.end(), [](const Watcher& w) { return w.watching; })) {
    if (Clock::now() >= give_up) return Status::IoError("not every client got its WATCH answer");
    for (Watcher& w : watchers) Read(w, pairs.of_ms);
    pty.Drain();
    ::usleep(2000);
  }
  for (int k = kWarmUpPairs; k > 0; --k) {
    if (Status written = WritePair(pty, kFirstPairMs - k * pairs.period_ms); !written.ok()) return written;
    ::usleep(static_cast<useconds_t>(pairs.period_ms * 1000));
  }
  for (Watcher& w : watchers) Read(w, pairs.of_ms);
  return Status::Ok();
}

// The measured pairs on their schedule, the watchers read meanwhile; the
// server's usage over them and their drain.
inline StatusOr<ProcessUsage> WriteMeasured(const Pty& pty, pid_t server, WatchedPairs& pairs,
                                            std::vector<Watcher>& watchers) {
  std::vector<pollfd> fds;
  for (const Watcher& w : watchers) fds.push_back({w.fd, POLLIN, 0});
  fds.push_back({pty.master, POLLIN, 0});  // what the server writes to the receiver
  const UsageMeter meter(server);
  auto due = [&](int k) { return meter.start() + std::chrono::milliseconds(k * pairs.period_ms); };
  auto write = [&](int k) {
    pairs.written[static_cast<size_t>(k)] = Clock::now();
    return WritePair(pty, kFirstPairMs + k * pairs.period_ms).ok();
  };
  auto on_ready = [&] {
    for (size_t i = 0; i < watchers.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Read(watchers[i], pairs.of_ms);
      if (watchers[i].closed) fds[i].fd = -1;
    }
    if (fds.back().revents != 0) pty.Drain();
  };
  if (!WriteOnSchedule(pairs.count, due, write, kDrain, fds, on_ready)) {
    return Status::IoError("short write to the pseudo-terminal");
  }
  return meter.Stop();
}

// Latencies, fan-out and losses of the watchers.
inline void Summarize(const std::vector<Watcher>& watchers, const WatchedPairs& pairs, WatchRun& result) {
  for (size_t k = 0; k < pairs.written.size(); ++k) {
    Clock::time_point first = Clock::time_point::max(), last{};
    bool all = true;
    for (const Watcher& w : watchers) {
      const Clock::time_point at = w.arrival[k];
      all = all && at != Clock::time_point{};
      first = std::min(first, at);
      last = std::max(last, at);
    }
    if (all) result.spreads_ms.push_back(Ms(last - first));
  }
  std::sort(result.spreads_ms.begin(), result.spreads_ms.end());
  for (const Watcher& w : watchers) {
    int lost = 0;
    for (size_t k = 0; k < pairs.written.size(); ++k) {
      if (w.arrival[k] == Clock::time_point{}) {
        ++lost;
      } else {
        result.latencies_ms.push_back(Ms(w.arrival[k] - pairs.written[k]));
      }
    }
    result.lost += lost;
    result.worst_lost = std::max(result.worst_lost, lost);
    result.repeated += w.repeated;
    if (w.closed) ++result.clients_closed;
  }
  std::sort(result.latencies_ms.begin(), result.latencies_ms.end());
}

}  // namespace json_watchers_detail

// Ten watchers of 127.0.0.1:`port`, served by process `server` from `pty`;
// pairs at `rate_hz` for `seconds`. The error when the run could not be
// set up or a write to the pty fell short.
inline common::StatusOr<WatchRun> MeasureWatchers(const Pty& pty, uint16_t port, pid_t server, int rate_hz,
                                                  double seconds) {
  namespace detail = json_watchers_detail;
  detail::WatchedPairs pairs;
  pairs.count = std::max(1, static_cast<int>(std::lround(seconds * rate_hz)));
  pairs.period_ms = 1000 / rate_hz;
  for (int k = 0; k < pairs.count; ++k) pairs.of_ms[kFirstPairMs + k * pairs.period_ms] = k;
  pairs.written.resize(static_cast<size_t>(pairs.count));

  std::vector<detail::Watcher> watchers(detail::kClients);
  const Clock::time_point give_up = Clock::now() + detail::kStartTimeout;
  if (common::Status s = detail::ConnectWatchers(port, pairs.written.size(), give_up, watchers); !s.ok()) return s;
  if (common::Status s = detail::WarmUp(pty, pairs, give_up, watchers); !s.ok()) return s;
  common::StatusOr<ProcessUsage> usage = detail::WriteMeasured(pty, server, pairs, watchers);
  if (!usage.ok()) return usage.status();
  WatchRun result;
  result.pairs = pairs.count;
  result.server = *usage;
  detail::Summarize(watchers, pairs, result);
  return result;
}

}  // namespace bench
