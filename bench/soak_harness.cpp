#include "bench/soak_harness.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kRateHz = Soak::kRateHz;
constexpr long kNominalMs = 1000 / kRateHz;
constexpr auto kSampleEvery = seconds(30);
constexpr double kWarmUpSeconds = 60;
constexpr auto kDrain = milliseconds(10 * kPollingDelayMs);  // after the last pair
constexpr auto kAnswerTimeout = seconds(5);                  // greeting or refusal
constexpr auto kReleaseTimeout = seconds(10);
constexpr auto kRestSettle = seconds(3);  // the relay's 2 s limit on closing refused clients
constexpr auto kFinalSettle = milliseconds(500);
constexpr auto kShutdownTimeout = seconds(10);
constexpr auto kLongestStep = milliseconds(10);
constexpr int kFinalReaders = 4;
constexpr Clock::time_point kNever = Clock::time_point::max();

// The seconds into the load of the rows: every kSampleEvery, and the end
// of the warm-up.
std::vector<double> RowTimes(double load_seconds, double warm_up) {
  std::vector<double> times;
  for (double t = Seconds(kSampleEvery); t < load_seconds; t += Seconds(kSampleEvery)) times.push_back(t);
  times.push_back(warm_up);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

}  // namespace

common::Status Soak::Run() {
  ::signal(SIGPIPE, SIG_IGN);
  if (common::Status set_up = SetUp(); !set_up.ok()) return set_up;
  if (common::Status first = FirstClients(); !first.ok()) return first;
  outcome_.fds_before = OpenDescriptors(relay().pid());
  outcome_.before = TakeSample("at rest");
  std::printf("JSON port %u (an unused port named in monitor.ini; the relay's start-up line confirms it)\n",
              rig_.json_port());
  PrintSampleHeading();
  PrintRow(outcome_.before);

  Load();
  Rest();
  Probe();
  Shutdown();
  record_->CloseAll(Clock::now());
  PrintSoakReport(outcome_, *record_, *json_);
  return common::Status::Ok();
}

// The relay, and pairs with times of their own; spaced one polling delay /
// pair count longer than the nominal period, so the write phase walks once
// through the relay's read cycle.
common::Status Soak::SetUp() {
  if (common::Status started = rig_.Start(options_.program, true); !started.ok()) return started;
  pair_count_ = std::max(1, static_cast<int>(options_.seconds * kRateHz));
  outcome_.seconds = options_.seconds;
  outcome_.rate_hz = kRateHz;
  outcome_.pair_step_ms = kNominalMs;
  outcome_.period_ms = kNominalMs + static_cast<double>(kPollingDelayMs) / pair_count_;
  for (int k = 0; k < pair_count_; ++k) pairs_.push_back(Pair(UtcField(kFirstPairMs + k * kNominalMs)));
  record_ = std::make_unique<SoakRecordClients>(rig_.port(), options_.seed, pair_count_, kNominalMs);
  json_ = std::make_unique<SoakJsonClients>(rig_.json_port(), options_.seed, pair_count_, kFirstPairMs, kNominalMs);
  return common::Status::Ok();
}

// One client of each port comes and goes first, so that whatever the relay
// sets up on its first connection is there before the figures at rest are
// taken.
common::Status Soak::FirstClients() {
  for (const uint16_t port : {rig_.port(), rig_.json_port()}) {
    const common::StatusOr<LoopbackConnection> connection = ConnectTo(port);
    if (!connection.ok()) return connection.status();
    const std::string peer = Format(":%u ", connection->local_port);
    const bool greeted = relay().WaitForLine(
        [&](const std::string& l) { return l.find(peer + "connected") != std::string::npos; },
        RelayRig::kStartTimeout).has_value();
    ::close(connection->fd);
    if (!greeted || !relay().WaitForLine(
                        [&](const std::string& l) { return l.find(peer + "disconnected") != std::string::npos; },
                        RelayRig::kStartTimeout)) {
      return common::Status::IoError(
          Format("the relay did not take and release a first client on port %u", port));
    }
    relay().TakeLines();
    ::usleep(500 * 1000);
  }
  return common::Status::Ok();
}

// The pairs on their schedule while clients come and go, a row every 30 s.
void Soak::Load() {
  const Clock::time_point load_start = Clock::now();
  outcome_.load_start = load_start;
  first_write_ = load_start + milliseconds(2 * kPollingDelayMs);
  record_->StartLoad(load_start);
  json_->StartLoad(load_start);
  const double warm_up = std::min(kWarmUpSeconds, options_.seconds / 2);
  const std::vector<double> row_times = RowTimes(options_.seconds, warm_up);
  auto at_seconds = [&](double t) {
    return load_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
  };
  size_t next_row = 0;
  bool warm_taken = false;
  Clock::time_point load_end = kNever;
  while (!RelayGone()) {
    const Clock::time_point now = Clock::now();
    if (outcome_.pairs_written == pair_count_ && load_end == kNever) load_end = now + kDrain;
    if (now >= load_end) break;
    if (next_row < row_times.size() && now >= at_seconds(row_times[next_row])) {
      TakeRow(row_times[next_row++], warm_up, warm_taken);
      continue;
    }
    Clock::time_point wake = load_end;
    if (next_row < row_times.size()) wake = std::min(wake, at_seconds(row_times[next_row]));
    Step(wake);
  }
  record_->EndLoad();
  json_->EndLoad(Clock::now());
  outcome_.end_of_load = TakeSample(Format("%.0f s, end", Seconds(Clock::now() - load_start)));
  if (!warm_taken) outcome_.warm = outcome_.end_of_load;
  PrintRow(outcome_.end_of_load);
}

void Soak::TakeRow(double t, double warm_up, bool& warm_taken) {
  const SoakSample s = TakeSample(Format("%.0f s", t));
  outcome_.samples.push_back(s);
  PrintRow(s);
  if (!warm_taken && t >= warm_up) {
    outcome_.warm = s;
    warm_taken = true;
  }
}

// Every client leaves; the relay at rest again.
void Soak::Rest() {
  if (!RelayGone()) {
    const Clock::time_point now = Clock::now();
    record_->LeaveAll(now);
    json_->LeaveAll(now);
    auto all_released = [&] { return record_->AllReleased() && json_->AllReleased(); };
    StepUntil(Clock::now() + kReleaseTimeout, all_released);
    outcome_.rest_reached = all_released();
    StepUntil(Clock::now() + kRestSettle, [] { return false; });
  }
  if (!RelayGone()) {
    outcome_.fds_after = OpenDescriptors(relay().pid());
    outcome_.after = TakeSample("at rest");
    json_->NoteRest();
    PrintRow(outcome_.after);
  }
}

// A new client of each port must be answered; then final clients come,
// which are there when the relay ends.
void Soak::Probe() {
  if (RelayGone()) return;
  record_->StartProbe();
  StepUntil(Clock::now() + kAnswerTimeout, [&] { return record_->ProbeDone(); });
  outcome_.probe = record_->probe();
  json_->StartProbe();
  StepUntil(Clock::now() + kAnswerTimeout, [&] { return json_->ProbeDone(); });
  outcome_.json_probe_answered = json_->ProbeAnswered();
  if (RelayGone()) return;
  record_->StartFinal(kFinalReaders);
  StepUntil(Clock::now() + kAnswerTimeout, [&] { return record_->AllAnswered(); });
  StepUntil(Clock::now() + kFinalSettle, [] { return false; });
}

// SIGTERM with clients connected: each must get its closing line, the
// relay must end.
void Soak::Shutdown() {
  if (RelayGone()) return;
  sigterm_sent_ = true;
  const Clock::time_point sigterm_at = Clock::now();
  relay().Signal(SIGTERM);
  const Clock::time_point limit = sigterm_at + kShutdownTimeout;
  while (record_->open_count() > 0 && Clock::now() < limit) Step(limit);
  outcome_.exit_status = relay().WaitForEnd(limit - Clock::now());
  outcome_.exit_ms = Ms(Clock::now() - sigterm_at);
  record_->CloseAll(Clock::now());
  ProcessStderr();
}

// ---- one round ---------------------------------------------------------------

// The pair that is due, new and leaving clients, then whatever the relay
// and the clients have to say, waiting no later than `wake_by`.
void Soak::Step(Clock::time_point wake_by) {
  WriteDuePair();
  Clock::time_point now = Clock::now();
  NoteCrash(now);
  record_->Tend(now, !RelayGone());
  if (!RelayGone()) json_->Tend(now);

  Clock::time_point wake = std::min(wake_by, now + kLongestStep);
  if (outcome_.pairs_written < pair_count_) wake = std::min(wake, Due(outcome_.pairs_written));
  std::vector<pollfd> fds = PollFds(now);
  if (PollUntil(fds, wake) > 0) {
    now = Clock::now();
    if (fds[0].revents != 0) rig_.pty().Drain();
    record_->Polled(fds, now);
    json_->Polled(fds, now);
  }
  ProcessStderr();
}

void Soak::WriteDuePair() {
  const int k = outcome_.pairs_written;
  if (k >= pair_count_ || Clock::now() < Due(k)) return;
  const std::string& bytes = pairs_[k];
  if (::write(rig_.pty().master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ++outcome_.pty_short_writes;
  }
  json_->PairWritten(k, Clock::now());
  ++outcome_.pairs_written;
}

void Soak::NoteCrash(Clock::time_point now) {
  if (outcome_.crash_status || sigterm_sent_) return;
  if (const std::optional<int> status = relay().Ended()) {
    outcome_.crash_status = status;
    outcome_.crash_at = now;
  }
}

// The pty, the relay's standard error, then the clients of each port.
std::vector<pollfd> Soak::PollFds(Clock::time_point now) {
  std::vector<pollfd> fds;
  fds.push_back({rig_.pty().master, POLLIN, 0});
  fds.push_back({relay().stderr_fd(), POLLIN, 0});
  record_->AddPollFds(fds, now);
  json_->AddPollFds(fds);
  return fds;
}

void Soak::ProcessStderr() {
  relay().ReadStderr();
  for (const StderrLine& l : relay().TakeLines()) {
    if (!json_->RelayLine(l)) record_->RelayLine(l);
  }
}

Clock::time_point Soak::Due(int k) const {
  return first_write_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double, std::milli>(k * outcome_.period_ms));
}

// ---- rows --------------------------------------------------------------------

SoakSample Soak::TakeSample(const std::string& label) {
  SoakSample s;
  s.label = label;
  const pid_t pid = relay().pid();
  if (pid > 0) {
    s.rss = StatusKib(pid, "VmRSS");
    s.hwm = StatusKib(pid, "VmHWM");
    s.anon = StatusKib(pid, "RssAnon");
    s.fds = static_cast<int>(OpenDescriptors(pid).size());
  }
  s.relay_clients = record_->relay_count();
  s.open_clients = record_->open_count();
  s.connects = record_->connects();
  s.garbage = record_->tally().garbage_total;
  s.json_clients = json_->relay_count();
  s.churns = json_->churns();
  s.drops = record_->staller_drops() + json_->staller_drops();
  s.slowloris = json_->slowloris_closes();
  return s;
}

void Soak::PrintRow(const SoakSample& s) {
  PrintSample(s, garbage_printed_);
  garbage_printed_ = s.garbage;
}

}  // namespace bench
