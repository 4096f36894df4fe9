// The JSON port's figures in relay_soak's report (SoakJsonClients::Report):
// its clients by behaviour, what the watchers lost, and the JSON targets.

#include "bench/soak_json_clients.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// ---- figures -----------------------------------------------------------------

void SoakJsonClients::PrintClients() const {
  std::array<long, kKinds> accepted{}, released{}, ended_by_relay{};
  for (const auto& owned : clients_) {
    const JsonClient& c = *owned;
    accepted[Index(c.kind)] += c.relay_accepted;
    released[Index(c.kind)] += c.relay_released;
    ended_by_relay[Index(c.kind)] += c.closed_by_relay;
  }
  std::printf("  %-10s %9s %9s %8s %9s %10s\n", "", "connects", "accepted", "refused", "released", "ended by");
  std::printf("  %-10s %9s %9s %8s %9s %10s\n", "", "", "", "", "", "the relay");
  for (int k = 0; k < kKinds; ++k) {
    std::printf("  %-10s %9ld %9ld %8ld %9ld %10ld\n", kKindNames[k], counts_[k], accepted[k], refused_by_kind_[k],
                released[k], ended_by_relay[k]);
  }
  std::printf("  churners: %ld %s, %ld %s, %ld %s, %ld %s; one request line each of %zu kinds\n", churn_ends_[0],
              kChurnEndNames[0], churn_ends_[1], kChurnEndNames[1], churn_ends_[2], kChurnEndNames[2],
              churn_ends_[3], kChurnEndNames[3], kRequests.size());
  std::printf("  the relay's reasons for a disconnect:");
  for (const auto& [reason, count] : reasons_) std::printf(" %s %ld;", reason.c_str(), count);
  std::printf("\n");
  std::printf("  clients the relay named \":0\" (gone before it took them from the queue): %ld connected, %ld "
              "disconnected, %ld refused\n", nameless_accepted_, nameless_released_, nameless_refused_);
  if (connect_failures_ + unanswered_ + unmatched_ > 0) {
    std::printf("  connections: %ld failed (%s), %ld neither connected nor answered in 5 s; relay lines naming no "
                "client of ours: %ld\n", connect_failures_, connect_failure_text_.c_str(), unanswered_, unmatched_);
    for (const std::string& l : unmatched_lines_) std::printf("    %s\n", l.c_str());
  }
}

SoakJsonClients::WatchLosses SoakJsonClients::CountLosses() const {
  WatchLosses w;
  for (const auto& owned : clients_) {
    const JsonClient& c = *owned;
    if (c.kind != Kind::kWatcher) continue;
    w.repeated += c.repeated;
    w.other += c.other_lines;
    if (c.closed_by_relay && !c.refused && c.ended < load_end_) ++w.dropped;
    if (c.watching_since == Clock::time_point{}) continue;
    const Clock::time_point to = (c.done ? c.ended : load_end_) - kWatchEndMargin;
    long lost_here = 0;
    for (size_t k = 0; k < written_at_.size(); ++k) {
      const Clock::time_point at = written_at_[k];
      if (at == Clock::time_point{} || at <= c.watching_since || at >= to) continue;
      ++w.expected;
      if (c.got[k]) continue;
      ++lost_here;
      if (w.examples.size() < 12) {
        w.examples.push_back(Format("watcher %d (port %u, watching %.1f to %.1f s) got no TPV of %s, written at %.2f s",
                                c.id, c.port, Seconds(c.watching_since - load_start_), Seconds(to - load_start_),
                                UtcField(first_pair_ms_ + static_cast<long>(k) * pair_step_ms_).c_str(),
                                Seconds(at - load_start_)));
      }
    }
    w.lost += lost_here;
    w.watchers_losing += lost_here > 0;
  }
  return w;
}

void SoakJsonClients::Report(bool relay_alive) const {
  std::printf("\nJSON port %u\n", port_);
  PrintClients();
  const WatchLosses w = CountLosses();
  std::printf("  watchers: %ld of %ld TPVs lost (pairs written while one watched), at %d watcher(s); repeated %ld, "
              "other TPVs %ld; dropped by the relay during the load: %ld\n", w.lost, w.expected, w.watchers_losing,
              w.repeated, w.other, w.dropped);
  for (const std::string& l : w.examples) std::printf("    %s\n", l.c_str());

  auto spread = [](std::vector<double> v) {
    if (v.empty()) return std::string("none");
    std::sort(v.begin(), v.end());
    return Format("%.1f / %.1f / %.1f s (min / median / max)", v.front(), v[v.size() / 2], v.back());
  };
  std::printf("  stallers: %ld dropped (\"stopped reading\"), from the request to the drop %s; %ld not dropped "
              "within %lld s\n", staller_drops_, spread(drop_seconds_).c_str(), stallers_not_dropped_,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDropLimit).count()));
  std::printf("  slowloris: %ld closed by the relay after an ERROR, from the first byte to the close %s; %ld closed "
              "without ERROR or not within %lld s; %d waves of %ld clients in all\n", slowloris_closes_,
              spread(slowloris_seconds_).c_str(), slowloris_faults_,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kSlowlorisLimit).count()),
              waves_, wave_clients_);
  std::printf("  newcomers: %ld found a place, %ld refused; longest a newcomer was shut out: %.1f s%s\n",
              newcomers_found_, newcomers_refused_, longest_shut_out_s_,
              places_short_ ? " (still shut out at the end)" : "");
  const bool released_all = rest_released_;
  std::printf("  at rest after the load: the relay counts %d JSON clients; %s\n", rest_count_,
              released_all ? "every client it accepted released" : "NOT every client released");

  const bool none_lost = w.lost == 0 && w.dropped == 0;
  const bool stallers_ok = staller_drops_ > 0 && stallers_not_dropped_ == 0;
  const bool slowloris_ok = slowloris_closes_ > 0 && slowloris_faults_ == 0;
  const bool newcomers_ok = newcomers_found_ > 0 && !places_short_ && longest_shut_out_s_ <= 15;
  std::printf("\nJSON targets\n");
  std::printf("  none lost         %ld TPVs lost, %ld watchers dropped: %s\n", w.lost, w.dropped,
              Verdict(none_lost));
  std::printf("  stallers dropped  %ld of %ld (the rest refused, or still connected when the load ended), none kept "
              "%lld s: %s\n", staller_drops_,
              counts_[Index(Kind::kStaller)],
              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDropLimit).count()),
              Verdict(stallers_ok));
  std::printf("  slowloris closed  %ld with ERROR, %ld faults: %s\n", slowloris_closes_, slowloris_faults_,
              Verdict(slowloris_ok));
  std::printf("  newcomers placed  shut out %.1f s at most, target <= 15 s (10 s for a request, 1 s checks): %s\n",
              longest_shut_out_s_, Verdict(newcomers_ok));
  std::printf("  all released      %s\n", Verdict(released_all || !relay_alive));
}

}  // namespace bench
