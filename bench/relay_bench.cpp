// The relay "fixrelay --headless" between a pseudo-terminal that plays the
// GPS receiver and TCP clients on the loopback interface. Three runs:
//   1. GGA + RMC pairs at 5 Hz, ten readers;
//   2. pairs at 10 Hz, ten readers;
//   3. pairs at 5 Hz, nine readers and one client that never reads (the
//      relay keeps ten clients, so the stalled one takes the tenth slot).
// Each run prints the relay's CPU share of one core, its peak and current
// resident memory, the latency from a pair written to the pty to its report
// line at each reader (median, p99, max), and the reports each reader
// missed; the targets are printed beside the figures. Then ten clients watch
// the relay's JSON port at 5 Hz and at 10 Hz (bench/json_watchers.h), and,
// when gpsd is installed (Debian package gpsd), the gpsd daemon on a pty of
// its own under the same load: latency to each TPV, CPU, peak memory and
// TPVs lost side by side, with the relay's targets against gpsd's figures.
// Figures never make the program fail: it exits 0 unless the set-up of the
// record-mode runs fails.
//
//   relay_bench [--seconds N] [--fixrelay PATH] [--json-only]
//                                    (default 60 s per run; --json-only: the
//                                    JSON runs alone)
//
// fixrelay is taken from --fixrelay, else $FIXRELAY, else this build tree's.
//
// Every pair carries a time of its own (hhmmss.sss, stepping by the nominal
// period), and the relay copies the time into its report line, so every line
// is matched to the write that caused it. The relay reads the receiver every
// polling delay (100 ms); a pair written on a fixed grid would keep one phase
// against those reads for the whole run and give one latency over and over.
// A real receiver's clock walks against the host's, so the pairs here are
// spaced one polling delay / pair count longer than the nominal period: over
// a run the write phase walks once through the whole read cycle.

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/json_watchers.h"
#include "bench/relay_harness.h"

#ifndef FIXRELAY_PATH
#define FIXRELAY_PATH ""
#endif

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Format;
using bench::Mb;
using bench::Ms;
using bench::StatusKib;
using bench::Verdict;

using bench::kPollingDelayMs;
constexpr double kCpuTargetPercent = 1.0;
constexpr double kMemoryTargetMb = 12.0;
constexpr double kLatencyTargetMs = kPollingDelayMs + 5.0;
constexpr double kStalledMemoryToleranceMb = 1.0;
constexpr double kStalledLatencyToleranceMs = 5.0;
constexpr int kStalledReceiveBuffer = 2048;
// After the last pair: time for its report to arrive everywhere.
constexpr auto kDrain = std::chrono::milliseconds(10 * kPollingDelayMs);
constexpr auto kStartTimeout = bench::RelayRig::kStartTimeout;

// The kernel's send queue of the relay's end of a connection (local port
// `relay_port`, peer port `client_port`), from /proc/net/tcp and tcp6; -1
// when the connection is not listed.
long RelaySendQueue(uint16_t relay_port, uint16_t client_port) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues;
      if (!(fields >> slot >> local >> remote >> state >> queues)) continue;
      auto port_of = [](const std::string& address) {
        return static_cast<uint16_t>(std::strtoul(address.substr(address.rfind(':') + 1).c_str(), nullptr, 16));
      };
      if (port_of(local) == relay_port && port_of(remote) == client_port) {
        return static_cast<long>(std::strtoul(queues.substr(0, queues.find(':')).c_str(), nullptr, 16));
      }
    }
  }
  return -1;
}

// ---- clients ---------------------------------------------------------------

struct Client {
  int fd = -1;
  bool reader = true;
  uint16_t local_port = 0;
  std::string pending;  // bytes after the last complete line
  long bytes = 0;
  int greeting_lines = 0;
  long greeting_bytes = 0;
  long repeated_lines = 0;  // a report with a time seen before
  long other_lines = 0;     // neither greeting nor a pair's report
  bool closed = false;
  std::vector<Clock::time_point> arrival;  // per pair; epoch: not (yet) received
};

// Reads what a reader has, cuts it into lines and matches each report to
// its pair by the time field.
void ReadClient(Client& client, const std::unordered_map<std::string, int>& pair_of_time) {
  client.bytes += bench::ReceiveLines(
      client.fd, "\r\n", client.pending, client.closed, [&](std::string_view line, Clock::time_point now) {
        // "101 Fixrelay ..." to "110 ...": the greeting; then "200 hhmmss.sss E... N... 41 8".
        const int code =
            line.size() > 4 && line[3] == ' ' ? std::atoi(std::string(line.substr(0, 3)).c_str()) : 0;
        if (code >= 101 && code <= 110) {
          ++client.greeting_lines;
          client.greeting_bytes += static_cast<long>(line.size()) + 2;
          return;
        }
        const size_t time_end = line.size() > 4 ? line.find(' ', 4) : std::string_view::npos;
        const auto found = time_end == std::string_view::npos
                               ? pair_of_time.end()
                               : pair_of_time.find(std::string(line.substr(4, time_end - 4)));
        if (found == pair_of_time.end()) {
          ++client.other_lines;
        } else if (client.arrival[found->second] != Clock::time_point{}) {
          ++client.repeated_lines;
        } else {
          client.arrival[found->second] = now;
        }
      });
}

// ---- one run ---------------------------------------------------------------

struct RunSpec {
  const char* title;
  int rate_hz;
  int readers;
  bool stalled;
};

// The relay's resident memory at the end of a run.
struct ResidentMemory {
  long rss_kib = 0;
  long anon_kib = 0;  // heap and stacks
  long file_kib = 0;  // mapped files: the program and its libraries
};

// Where the stalled client's bytes went: dropped by the relay, or waiting.
struct StalledFigures {
  bool dropped = false;
  double dropped_after_s = 0;
  std::string drop_line;
  long sent = -1;       // bytes the relay wrote to it, about
  long receive_q = -1;  // in its own receive queue
  long send_q = -1;     // in the kernel's send queue of the relay's end
};

struct RunResult {
  int pairs = 0;
  double period_ms = 0;
  bench::ProcessUsage relay;
  ResidentMemory memory;
  std::vector<double> latencies_ms;  // every report at every reader
  std::vector<double> spreads_ms;    // first to last reader, per pair all got
  std::vector<int> lost;             // per reader
  long repeated = 0;
  long other = 0;
  int readers_closed = 0;
  int greetings_short = 0;
  StalledFigures stalled;
};

double Percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  rank = std::clamp<size_t>(rank, 1, sorted.size());
  return sorted[rank - 1];
}

// The pairs of a run and their times.
struct RunPairs {
  std::vector<std::string> bytes;
  std::unordered_map<std::string, int> of_time;
  std::vector<Clock::time_point> written;
  Clock::time_point first_write{};
};

RunPairs MakePairs(int count, double nominal_ms) {
  RunPairs pairs;
  for (int k = 0; k < count; ++k) {
    const std::string utc = bench::UtcField(bench::kFirstPairMs + std::lround(k * nominal_ms));
    pairs.bytes.push_back(bench::Pair(utc));
    pairs.of_time[utc] = k;
  }
  pairs.written.resize(static_cast<size_t>(count));
  return pairs;
}

// The readers first, then the stalled one; all connected once the relay
// counts them.
common::Status ConnectClients(const RunSpec& spec, int pair_count, bench::RelayRig& rig,
                              std::vector<Client>& clients) {
  clients.resize(spec.readers + (spec.stalled ? 1 : 0));
  for (size_t i = 0; i < clients.size(); ++i) {
    Client& c = clients[i];
    c.reader = static_cast<int>(i) < spec.readers;
    c.arrival.assign(pair_count, Clock::time_point{});
    const common::StatusOr<bench::LoopbackConnection> connection =
        bench::ConnectTo(rig.port(), c.reader ? 0 : kStalledReceiveBuffer);
    if (!connection.ok()) return connection.status();
    c.fd = connection->fd;
    c.local_port = connection->local_port;
  }
  const std::string all_connected = "(" + std::to_string(clients.size()) + " active)";
  if (!rig.relay().WaitForLine([&](const std::string& l) { return l.find(all_connected) != std::string::npos; },
                               kStartTimeout)) {
    return common::Status::IoError("the relay did not take all " + std::to_string(clients.size()) + " clients");
  }
  return common::Status::Ok();
}

// Reads the readers until each has its greeting, or the time is up.
void AwaitGreetings(const RunPairs& pairs, std::vector<Client>& clients) {
  const Clock::time_point greet_end = Clock::now() + kStartTimeout;
  for (;;) {
    bool all = true;
    for (Client& c : clients) {
      if (!c.reader) continue;
      ReadClient(c, pairs.of_time);
      all = all && c.greeting_lines >= 2;
    }
    if (all || Clock::now() >= greet_end) break;
    ::usleep(2000);
  }
}

// Writes the pairs on their schedule and reads everything that comes; the
// relay's usage over the pairs and their drain.
common::StatusOr<bench::ProcessUsage> WritePairs(double period_ms, bench::RelayRig& rig, RunPairs& pairs,
                                                 std::vector<Client>& clients) {
  bench::RelayProcess& relay = rig.relay();
  const bench::Pty& pty = rig.pty();
  std::vector<pollfd> fds;
  for (const Client& c : clients) fds.push_back({c.fd, static_cast<short>(c.reader ? POLLIN : 0), 0});
  fds.push_back({pty.master, POLLIN, 0});  // the relay's init command comes back here
  fds.push_back({relay.stderr_fd(), POLLIN, 0});
  const bench::UsageMeter meter(relay.pid());
  pairs.first_write = meter.start() + std::chrono::milliseconds(2 * kPollingDelayMs);
  auto due = [&](int k) {
    return pairs.first_write +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(k * period_ms));
  };
  std::string short_write;
  auto write = [&](int k) {
    pairs.written[k] = Clock::now();
    const std::string& bytes = pairs.bytes[k];
    const ssize_t n = ::write(pty.master, bytes.data(), bytes.size());
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    short_write = "short write to the pseudo-terminal: " + std::to_string(n) + " of " +
                  std::to_string(bytes.size()) + " bytes";
    return false;
  };
  auto on_ready = [&] {
    for (size_t i = 0; i < clients.size(); ++i) {
      if (fds[i].revents == 0) continue;
      ReadClient(clients[i], pairs.of_time);
      if (clients[i].closed) fds[i].fd = -1;  // poll skips it from now on
    }
    if (fds[clients.size()].revents != 0) pty.Drain();
    if (fds.back().revents != 0) relay.ReadStderr();
    fds.back().fd = relay.stderr_fd();  // -1 once the relay closed it
  };
  if (!bench::WriteOnSchedule(static_cast<int>(pairs.bytes.size()), due, write, kDrain, fds, on_ready)) {
    return common::Status::IoError(short_write);
  }
  return meter.Stop();
}

// Latencies, fan-out and losses of the readers.
void CountReaders(const RunSpec& spec, const RunPairs& pairs, const std::vector<Client>& clients,
                  RunResult& result) {
  for (size_t k = 0; k < pairs.written.size(); ++k) {
    Clock::time_point first{}, last{};
    int got = 0;
    for (const Client& c : clients) {
      if (!c.reader || c.arrival[k] == Clock::time_point{}) continue;
      result.latencies_ms.push_back(Ms(c.arrival[k] - pairs.written[k]));
      if (got == 0 || c.arrival[k] < first) first = c.arrival[k];
      if (got == 0 || c.arrival[k] > last) last = c.arrival[k];
      ++got;
    }
    if (got == spec.readers) result.spreads_ms.push_back(Ms(last - first));
  }
  std::sort(result.latencies_ms.begin(), result.latencies_ms.end());
  std::sort(result.spreads_ms.begin(), result.spreads_ms.end());
  for (const Client& c : clients) {
    if (!c.reader) continue;
    result.lost.push_back(static_cast<int>(std::count(c.arrival.begin(), c.arrival.end(), Clock::time_point{})));
    result.repeated += c.repeated_lines;
    result.other += c.other_lines;
    if (c.closed) ++result.readers_closed;
    if (c.greeting_lines < 2) ++result.greetings_short;
  }
}

// The stalled client (the last one): dropped, as the relay said after
// line `stderr_seen`, or where its bytes wait. `reader_bytes_at_start`: what
// the first reader had got when the pairs began.
StalledFigures InspectStalled(bench::RelayRig& rig, const std::vector<Client>& clients, size_t stderr_seen,
                              Clock::time_point first_write, long reader_bytes_at_start) {
  StalledFigures figures;
  const Client& s = clients.back();
  const std::vector<bench::StderrLine>& lines = rig.relay().lines();
  const std::string peer = ":" + std::to_string(s.local_port) + " disconnected";
  for (size_t i = stderr_seen; i < lines.size(); ++i) {
    if (lines[i].text.find(peer) == std::string::npos) continue;
    figures.dropped = true;
    figures.dropped_after_s = bench::Seconds(lines[i].at - first_write);
    figures.drop_line = lines[i].text;
    return figures;
  }
  int queued = 0;
  if (::ioctl(s.fd, FIONREAD, &queued) == 0) figures.receive_q = queued;
  figures.send_q = RelaySendQueue(rig.port(), s.local_port);
  // It was sent what a reader got since, and a greeting as long as a reader's.
  figures.sent = clients[0].bytes - reader_bytes_at_start + clients[0].greeting_bytes;
  return figures;
}

common::StatusOr<RunResult> Run(const RunSpec& spec, double seconds, const std::string& program) {
  bench::RelayRig rig;
  if (common::Status started = rig.Start(program); !started.ok()) return started;
  RunResult result;
  result.pairs = std::max(1, static_cast<int>(std::lround(seconds * spec.rate_hz)));
  const double nominal_ms = 1000.0 / spec.rate_hz;
  result.period_ms = nominal_ms + static_cast<double>(kPollingDelayMs) / result.pairs;
  RunPairs pairs = MakePairs(result.pairs, nominal_ms);

  std::vector<Client> clients;
  if (common::Status connected = ConnectClients(spec, result.pairs, rig, clients); !connected.ok()) {
    return connected;
  }
  const size_t stderr_seen = rig.relay().lines().size();
  // Greetings, and a mark of what a reader had when the stalled client came.
  AwaitGreetings(pairs, clients);
  const long reader_bytes_at_start = clients[0].bytes;

  const common::StatusOr<bench::ProcessUsage> usage = WritePairs(result.period_ms, rig, pairs, clients);
  if (!usage.ok()) return usage.status();
  const pid_t pid = rig.relay().pid();
  result.relay = *usage;
  result.memory = {StatusKib(pid, "VmRSS"), StatusKib(pid, "RssAnon"), StatusKib(pid, "RssFile")};
  rig.relay().ReadStderr();

  CountReaders(spec, pairs, clients, result);
  if (spec.stalled) {
    result.stalled = InspectStalled(rig, clients, stderr_seen, pairs.first_write, reader_bytes_at_start);
  }
  for (Client& c : clients) ::close(c.fd);
  rig.relay().Stop();
  return result;
}

// ---- gpsd beside it ---------------------------------------------------------

// gpsd's program, found where Debian installs it or on the PATH; "" when none.
std::string FindGpsd() {
  std::string folders = "/usr/sbin:/usr/local/sbin";
  if (const char* path = std::getenv("PATH")) folders += std::string(":") + path;
  std::istringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    const std::string candidate = folder + "/gpsd";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// gpsd's version, e.g. "3.22" from "gpsd: 3.22 (revision 3.22)"; "" when it
// says none.
std::string GpsdVersion(const std::string& gpsd) {
  std::string version;
  if (FILE* out = ::popen((gpsd + " -V 2>&1").c_str(), "r")) {
    char line[256] = {};
    if (std::fgets(line, sizeof line, out) != nullptr) {
      const std::string text = line;
      const size_t colon = text.find(": ");
      const size_t end = text.find(' ', colon + 2);
      if (colon != std::string::npos) version = text.substr(colon + 2, end - colon - 2);
    }
    ::pclose(out);
  }
  return version;
}

// gpsd -N -n on a pseudo-terminal of its own, watched by ten JSON clients.
common::StatusOr<bench::WatchRun> MeasureGpsd(const std::string& gpsd, int rate_hz, double seconds) {
  bench::Pty pty;
  if (common::Status opened = pty.Open(); !opened.ok()) return opened;
  // gpsd gives up root before it opens the device.
  ::fchmod(pty.slave, 0666);
  const uint16_t port = bench::UnusedLoopbackPort();
  const common::StatusOr<pid_t> pid =
      bench::StartServer({gpsd, "-N", "-n", "-S", std::to_string(port), pty.name}, -1);
  if (!pid.ok()) return pid.status();
  common::StatusOr<bench::WatchRun> result = bench::MeasureWatchers(pty, port, *pid, rate_hz, seconds);
  ::kill(*pid, SIGTERM);
  int status = 0;
  ::waitpid(*pid, &status, 0);
  return result;
}

// The relay with its JSON port on, watched by ten JSON clients.
common::StatusOr<bench::WatchRun> MeasureRelayJson(const std::string& program, int rate_hz, double seconds) {
  bench::RelayRig rig;
  if (common::Status started = rig.Start(program, true); !started.ok()) return started;
  return bench::MeasureWatchers(rig.pty(), rig.json_port(), rig.relay().pid(), rate_hz, seconds);
}

// ---- printing --------------------------------------------------------------

struct Printed {
  double cpu_percent;
  double hwm_mb;
  double p99_ms;
};

// "  label  figures  target: met", the targets in one column.
void Row(const char* label, const std::string& figures, const std::string& target = "") {
  if (target.empty()) {
    std::printf("  %-15s %s\n", label, figures.c_str());
  } else {
    std::printf("  %-15s %-60s %s\n", label, figures.c_str(), target.c_str());
  }
}

// Where the stalled client's bytes went.
void PrintStalled(const StalledFigures& s, double wall_s) {
  if (s.dropped) {
    Row("stalled client", Format("dropped %.1f s after the first pair", s.dropped_after_s));
    Row("", s.drop_line);
    return;
  }
  const long in_kernel = std::max(0L, s.receive_q) + std::max(0L, s.send_q);
  const long in_relay = std::max(0L, s.sent - in_kernel);
  Row("stalled client", Format("not dropped; about %ld B sent to it (%.0f B/s), of which", s.sent,
                               wall_s > 0 ? s.sent / wall_s : 0.0));
  Row("", Format("%ld B wait in its receive queue,", s.receive_q));
  Row("", Format("%ld B in the kernel's send queue of the relay's end,", s.send_q));
  Row("", Format("about %ld B in the relay's own queue (dropped past %ld B)", in_relay, bench::kRelayQueueLimit));
}

Printed Print(const RunSpec& spec, const RunResult& r) {
  const bench::ProcessUsage& relay = r.relay;
  const double cpu_percent = relay.wall_s > 0 ? 100.0 * relay.cpu_s / relay.wall_s : 0;
  const double p50 = Percentile(r.latencies_ms, 0.50);
  const double p99 = Percentile(r.latencies_ms, 0.99);
  const double max = r.latencies_ms.empty() ? 0 : r.latencies_ms.back();
  long lost_total = 0;
  int lost_worst = 0;
  for (int lost : r.lost) {
    lost_total += lost;
    lost_worst = std::max(lost_worst, lost);
  }
  std::printf("%s\n", spec.title);
  Row("pairs written", Format("%d, one every %.2f ms (%d Hz nominal), %.1f s measured", r.pairs,
                              r.period_ms, spec.rate_hz, relay.wall_s));
  Row("clients", Format("%d readers%s", spec.readers,
                        spec.stalled ? " + 1 stalled (SO_RCVBUF 2048, never reads)" : ""));
  Row("relay CPU", Format("%.3f %% of one core (%.2f s in %.1f s)", cpu_percent, relay.cpu_s, relay.wall_s),
      Format("target <= %.0f %%: %s", kCpuTargetPercent, Verdict(cpu_percent <= kCpuTargetPercent)));
  Row("relay memory", Format("VmHWM %.1f MB, VmRSS %.1f MB", Mb(relay.hwm_kib), Mb(r.memory.rss_kib)),
      Format("target VmHWM <= %.0f MB: %s", kMemoryTargetMb, Verdict(Mb(relay.hwm_kib) <= kMemoryTargetMb)));
  Row("", Format("of VmRSS: %.1f MB mapped files (program, libraries), %.1f MB anonymous",
                 Mb(r.memory.file_kib), Mb(r.memory.anon_kib)));
  Row("latency", Format("median %.1f ms, p99 %.1f ms, max %.1f ms (%zu lines)", p50, p99, max,
                        r.latencies_ms.size()),
      Format("target p99 <= %.0f ms: %s", kLatencyTargetMs, Verdict(p99 <= kLatencyTargetMs)));
  if (!r.spreads_ms.empty()) {
    Row("fan-out", Format("first to last reader: median %.2f ms, max %.2f ms",
                          Percentile(r.spreads_ms, 0.5), r.spreads_ms.back()));
  }
  const std::string lost = Format("%ld in all, worst reader %d of %d (%.1f %%)", lost_total, lost_worst,
                                  r.pairs, r.pairs > 0 ? 100.0 * lost_worst / r.pairs : 0.0);
  if (spec.rate_hz <= 5) {
    Row("lines lost", lost,
        Format("target none at 5 Hz: %s", Verdict(lost_total == 0 && r.readers_closed == 0)));
  } else {
    Row("lines lost", lost, Format("no target at %d Hz", spec.rate_hz));
  }
  Row("other lines", Format("%ld repeated reports, %ld with no pair's time", r.repeated, r.other));
  Row("readers", Format("%d closed, %d short of their greeting", r.readers_closed, r.greetings_short));
  if (spec.stalled) PrintStalled(r.stalled, r.relay.wall_s);
  std::printf("\n");
  return {cpu_percent, Mb(relay.hwm_kib), p99};
}

// The JSON runs side by side: a column per server and rate.
struct JsonColumn {
  std::string title;
  common::StatusOr<bench::WatchRun> run;
};

void PrintJsonTable(const std::vector<JsonColumn>& columns) {
  auto row = [&](const char* label, const std::function<std::string(const bench::WatchRun&)>& cell) {
    std::printf("  %-16s", label);
    for (const JsonColumn& c : columns) std::printf(" %14s", c.run.ok() ? cell(*c.run).c_str() : "-");
    std::printf("\n");
  };
  std::printf("  %-16s", "");
  for (const JsonColumn& c : columns) std::printf(" %14s", c.title.c_str());
  std::printf("\n");
  row("TPV latency p50", [](const bench::WatchRun& r) { return Format("%.2f ms", Percentile(r.latencies_ms, 0.5)); });
  row("TPV latency p99", [](const bench::WatchRun& r) { return Format("%.2f ms", Percentile(r.latencies_ms, 0.99)); });
  row("TPV latency max", [](const bench::WatchRun& r) {
    return Format("%.2f ms", r.latencies_ms.empty() ? 0.0 : r.latencies_ms.back());
  });
  row("fan-out p50", [](const bench::WatchRun& r) {
    return Format("%.3f ms", Percentile(r.spreads_ms, 0.5));
  });
  row("CPU", [](const bench::WatchRun& r) {
    return Format("%.3f %%", r.server.wall_s > 0 ? 100.0 * r.server.cpu_s / r.server.wall_s : 0.0);
  });
  row("VmHWM", [](const bench::WatchRun& r) { return Format("%.1f MB", Mb(r.server.hwm_kib)); });
  row("pairs", [](const bench::WatchRun& r) { return Format("%d", r.pairs); });
  row("TPVs lost", [](const bench::WatchRun& r) { return Format("%ld", r.lost); });
  row("repeated TPVs", [](const bench::WatchRun& r) { return Format("%ld", r.repeated); });
  row("clients closed", [](const bench::WatchRun& r) { return Format("%d", r.clients_closed); });
  for (const JsonColumn& c : columns) {
    if (!c.run.ok()) std::printf("  %s: %s\n", c.title.c_str(), c.run.status().message().c_str());
  }
}

// The targets of the relay's JSON port against gpsd's figures of the same
// rate: p99 no higher, CPU at most 1.5 times, nothing lost.
void PrintJsonTargets(int rate_hz, const common::StatusOr<bench::WatchRun>& relay_run,
                      const common::StatusOr<bench::WatchRun>& gpsd_run) {
  if (!relay_run.ok() || !gpsd_run.ok()) return;
  const bench::WatchRun& relay = *relay_run;
  const bench::WatchRun& gpsd = *gpsd_run;
  const double relay_p99 = Percentile(relay.latencies_ms, 0.99);
  const double gpsd_p99 = Percentile(gpsd.latencies_ms, 0.99);
  const double relay_cpu = relay.server.wall_s > 0 ? relay.server.cpu_s / relay.server.wall_s : 0;
  const double gpsd_cpu = gpsd.server.wall_s > 0 ? gpsd.server.cpu_s / gpsd.server.wall_s : 0;
  const double cpu_ratio = gpsd_cpu > 0 ? relay_cpu / gpsd_cpu : 0;
  Row(Format("%d Hz", rate_hz).c_str(),
      Format("p99 %.2f ms against %.2f ms; CPU %.2f x gpsd's; %ld lost", relay_p99, gpsd_p99,
             cpu_ratio, relay.lost),
      Format("p99 <= gpsd's: %s; CPU <= 1.5 x: %s; none lost: %s", Verdict(relay_p99 <= gpsd_p99),
             Verdict(gpsd_cpu > 0 && cpu_ratio <= 1.5), Verdict(relay.lost == 0 && relay.clients_closed == 0)));
}

// The record-mode runs: false when one could not be set up.
bool RunRecordMode(double seconds, const std::string& program) {
  const RunSpec specs[] = {
      {"run 1: 5 Hz, ten readers", 5, 10, false},
      {"run 2: 10 Hz, ten readers", 10, 10, false},
      {"run 3: 5 Hz, nine readers + one stalled client", 5, 9, true},
  };
  std::vector<Printed> printed;
  for (const RunSpec& spec : specs) {
    const common::StatusOr<RunResult> result = Run(spec, seconds, program);
    if (!result.ok()) {
      std::printf("%s\n  set-up failed: %s\n", spec.title, result.status().message().c_str());
      return false;
    }
    printed.push_back(Print(spec, *result));
    std::fflush(stdout);
  }

  const double hwm_change = printed[2].hwm_mb - printed[0].hwm_mb;
  const double p99_change = printed[2].p99_ms - printed[0].p99_ms;
  std::printf("stalled client beside the readers, run 3 against run 1:\n");
  Row("readers' p99", Format("%+.1f ms", p99_change),
      Format("target unchanged (within %.0f ms): %s", kStalledLatencyToleranceMs,
             Verdict(std::fabs(p99_change) <= kStalledLatencyToleranceMs)));
  Row("relay VmHWM", Format("%+.2f MB", hwm_change),
      Format("target unchanged (within %.0f MB): %s", kStalledMemoryToleranceMb,
             Verdict(std::fabs(hwm_change) <= kStalledMemoryToleranceMb)));
  std::printf("\n");
  return true;
}

// The JSON runs of the relay and, when installed, gpsd.
void RunJsonComparison(double seconds, const std::string& program) {
  std::printf("JSON clients: ten watchers of the relay's JSON port, and of gpsd on a pty of its "
              "own beside it\n");
  const std::string gpsd = FindGpsd();
  std::vector<JsonColumn> columns;
  for (int rate_hz : {5, 10}) {
    columns.push_back({Format("relay %d Hz", rate_hz), MeasureRelayJson(program, rate_hz, seconds)});
    if (gpsd.empty()) continue;
    columns.push_back({Format("gpsd %d Hz", rate_hz), MeasureGpsd(gpsd, rate_hz, seconds)});
  }
  if (gpsd.empty()) {
    std::printf("  gpsd not installed (Debian package gpsd): no figures beside the relay's\n");
  } else {
    std::printf("  gpsd: %s %s\n", gpsd.c_str(), GpsdVersion(gpsd).c_str());
  }
  PrintJsonTable(columns);
  if (!gpsd.empty()) {
    std::printf("targets of the relay's JSON port against gpsd, same run:\n");
    PrintJsonTargets(5, columns[0].run, columns[1].run);
    PrintJsonTargets(10, columns[2].run, columns[3].run);
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  std::string program;
  bool json_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--fixrelay" && i + 1 < argc) {
      program = argv[++i];
    } else if (arg == "--json-only") {
      json_only = true;
    } else {
      std::fprintf(stderr, "usage: relay_bench [--seconds N] [--fixrelay PATH] [--json-only]\n");
      return 2;
    }
  }
  if (!(seconds >= 1 && seconds <= 3600)) {
    std::fprintf(stderr, "relay_bench: --seconds wants 1 to 3600\n");
    return 2;
  }
  program = bench::FindRelay(program, FIXRELAY_PATH);
  std::error_code ec;
  if (program.empty() || !std::filesystem::is_regular_file(program, ec)) {
    std::fprintf(stderr, "relay_bench: no fixrelay program (%s); give --fixrelay PATH or set FIXRELAY\n",
                 program.empty() ? "none built here" : program.c_str());
    return 2;
  }
  program = std::filesystem::canonical(program).string();
  ::signal(SIGPIPE, SIG_IGN);

  std::printf("fixrelay --headless: %s\n", program.c_str());
  std::printf("a pseudo-terminal receiver, GGA + RMC per write; %.0f s per run; the relay reads "
              "every %d ms\n", seconds, kPollingDelayMs);
  std::printf("pairs are spaced %d ms / pair count longer than the nominal period, so the write "
              "phase walks once through the relay's read cycle\n\n", kPollingDelayMs);
  std::fflush(stdout);

  if (!json_only && !RunRecordMode(seconds, program)) return 1;
  RunJsonComparison(seconds, program);
  return 0;
}
