#include "bench/soak_report.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace bench {
namespace {

using std::chrono::milliseconds;

constexpr long kMemoryToleranceKib = 1024;
// A report first seen this close to a reader's greeting or close may have
// been on its way when the reader came or went.
constexpr auto kInFlight = milliseconds(60);
constexpr size_t kFaultsShown = 10;
constexpr size_t kLossesShown = 12;

using Clients = std::vector<std::unique_ptr<SoakClient>>;

std::string Megabytes(long kib) { return kib >= 0 ? Format("%.2f MB", Mb(kib)) : std::string("unknown"); }

// ---- per behaviour -----------------------------------------------------------

struct Totals {
  long connects = 0, slots = 0, refused = 0, dropped = 0, ended = 0, closed = 0;
  long long garbage = 0;
  long floods = 0;
  std::array<long, 3> vanish{};
  double drop_min = 1e9, drop_max = 0;
};
using AllTotals = std::array<Totals, kSoakKinds>;

void Count(const SoakClient& c, Totals& t) {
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
  if (c.kind == SoakKind::kVanisher) ++t.vanish[static_cast<int>(c.vanish)];
}

// The garbage trickle after the load counts with the final clients.
AllTotals CountByBehaviour(const Clients& clients) {
  AllTotals totals{};
  for (const auto& owned : clients) {
    const SoakClient& c = *owned;
    Count(c, totals[KindIndex(c.kind == SoakKind::kGarbage && c.final_phase ? SoakKind::kFinal : c.kind)]);
  }
  return totals;
}

void PrintBehaviourTable(const AllTotals& totals) {
  std::printf("clients, by behaviour (slot and refused as the relay said on standard error)\n");
  std::printf("  %-16s %8s %6s %8s %13s %13s %10s\n", "", "connects", "slot", "refused", "dropped as", "ended by", "closed");
  std::printf("  %-16s %8s %6s %8s %13s %13s %10s\n", "", "", "", "", "not reading", "the relay *", "by us");
  for (int k = 0; k < kSoakKinds; ++k) {
    const Totals& t = totals[k];
    std::printf("  %-16s %8ld %6ld %8ld %13ld %13ld %10ld\n", kSoakKindNames[k], t.connects, t.slots, t.refused,
                t.dropped, t.ended, t.closed);
  }
  std::printf("  * while holding a slot, before it closed, for another reason than not reading\n");
}

void PrintBehaviours(const AllTotals& totals, const SoakTally& tally, int rate_hz) {
  PrintBehaviourTable(totals);
  const Totals& stallers = totals[KindIndex(SoakKind::kStaller)];
  if (stallers.dropped > 0) {
    std::printf("  stallers dropped by the relay %.0f to %.0f s after they connected (reports come at about %.0f "
                "B/s; the relay drops past %ld B unsent, after what the kernel holds)\n",
                stallers.drop_min, stallers.drop_max,
                tally.report_lines > 0 ? rate_hz * static_cast<double>(tally.report_bytes) / tally.report_lines : 0.0,
                kRelayQueueLimit);
  }
  const Totals& garbage = totals[KindIndex(SoakKind::kGarbage)];
  long long garbage_bytes = garbage.garbage + totals[KindIndex(SoakKind::kFinal)].garbage;
  std::printf("  garbage sent: %.1f MB (%ld floods of 16 to 128 MiB, %ld trickles)\n", garbage_bytes / 1e6,
              garbage.floods, garbage.connects - garbage.floods);
  const Totals& vanishers = totals[KindIndex(SoakKind::kVanisher)];
  std::printf("  vanishers: %ld %s, %ld %s, %ld %s\n", vanishers.vanish[0], kVanishNames[0], vanishers.vanish[1],
              kVanishNames[1], vanishers.vanish[2], kVanishNames[2]);
  std::printf("  the relay's reasons for a disconnect:");
  for (const auto& [reason, count] : tally.release_reasons) std::printf(" %s %ld;", reason.c_str(), count);
  std::printf("\n");
}

// ---- answers and releases ----------------------------------------------------

struct Answers {
  long refused_read = 0, refused_whole = 0, held = 0, released = 0;
  std::vector<std::string> refusal_faults, release_faults;
};

Answers CountAnswers(const Clients& clients, Clock::time_point load_start) {
  Answers a;
  for (const auto& owned : clients) {
    const SoakClient& c = *owned;
    if (c.refused && c.reads) {
      ++a.refused_read;
      const bool whole = c.refusal_lines == 3 && c.greeting_lines == 0 && c.got.empty() && c.ended_by_relay &&
                         c.pending.empty();
      if (whole) {
        ++a.refused_whole;
      } else if (a.refusal_faults.size() < kFaultsShown) {
        a.refusal_faults.push_back(Format("client %d (%s, port %u): %d refusal lines, %d greeting lines, %s", c.id,
                                          kSoakKindNames[KindIndex(c.kind)], c.port, c.refusal_lines,
                                          c.greeting_lines,
                                          c.ended_by_relay ? "closed by the relay" : "left open by the relay"));
      }
    }
    if (c.relay_accepted && !c.final_phase) {
      ++a.held;
      if (c.relay_released) {
        ++a.released;
      } else if (a.release_faults.size() < kFaultsShown) {
        a.release_faults.push_back(Format("client %d (%s, port %u), %s at %.1f s", c.id,
                                          kSoakKindNames[KindIndex(c.kind)], c.port,
                                          c.closed_by_us ? "closed" : "ended", Seconds(c.ended - load_start)));
      }
    }
  }
  return a;
}

void PrintAnswers(const Answers& a, const SoakOutcome& outcome) {
  std::printf("refusals: %ld of %ld refused clients that read got the three 150 lines and nothing else and were "
              "closed by the relay\n", a.refused_whole, a.refused_read);
  for (const std::string& f : a.refusal_faults) std::printf("  %s\n", f.c_str());
  std::printf("releases: %ld of %ld clients that held a slot were released by the relay after they left; its "
              "count of clients at rest: %s\n", a.released, a.held,
              outcome.after.relay_clients >= 0 ? std::to_string(outcome.after.relay_clients).c_str() : "none");
  if (!outcome.crash_status) {
    for (const std::string& f : a.release_faults) std::printf("  not released: %s\n", f.c_str());
  }
}

void PrintOddities(const SoakTally& t) {
  if (t.connect_failures + t.connect_timeouts + t.unanswered + t.refused_left_open > 0) {
    std::printf("connections: %ld failed (%s), %ld not established in 5 s, %ld with neither greeting nor refusal "
                "in 5 s, %ld refused but not closed in 5 s\n", t.connect_failures, t.connect_failure_text.c_str(),
                t.connect_timeouts, t.unanswered, t.refused_left_open);
  }
  if (t.stderr_unmatched > 0) std::printf("relay lines naming no client of ours: %ld\n", t.stderr_unmatched);
  if (!t.other_stderr.empty()) {
    std::printf("the relay also said:\n");
    for (const std::string& l : t.other_stderr) std::printf("  %s\n", l.c_str());
  }
}

// ---- lines -------------------------------------------------------------------

struct Lines {
  int written = 0;
  long merged = 0, unseen = 0, uncovered = 0;
  long expected = 0, lost = 0, received = 0, repeated = 0, other = 0;
  int readers_losing = 0, readers_checked = 0;
  std::vector<std::string> losses;
};

// A pair seen by no client while the next is was merged by the relay's
// read; one seen by none otherwise went unseen.
void CountMerged(const PairSightings& seen, Lines& lines) {
  for (int k = 0; k < lines.written; ++k) {
    if (seen.any[k]) continue;
    if (k + 1 < lines.written && seen.any[k + 1]) {
      ++lines.merged;
    } else {
      ++lines.unseen;
    }
  }
}

// What reader `c` missed of the reports another reader got while it held
// its slot; marks those pairs in `covered`.
long CountLost(const SoakClient& c, const PairSightings& seen, const SoakOutcome& outcome, Lines& lines,
               std::vector<char>& covered) {
  const Clock::time_point load_start = outcome.load_start;
  const Clock::time_point from = c.greeted + kInFlight;
  const Clock::time_point to = c.ended - kInFlight;
  long lost_here = 0;
  for (int k = 0; k < lines.written; ++k) {
    if (!seen.any[k] || seen.first_seen[k] <= from || seen.first_seen[k] >= to) continue;
    covered[k] = 1;
    const bool got = std::binary_search(c.got.begin(), c.got.end(), k);
    if (seen.tracked[k] - (got ? 1 : 0) < 1) continue;  // no other reader got it
    ++lines.expected;
    if (got) continue;
    ++lost_here;
    if (lines.losses.size() < kLossesShown) {
      lines.losses.push_back(Format(
          "client %d (%s, port %u, slot %.2f to %.2f s%s) missed %s, first seen at %.2f s by %d reader(s)", c.id,
          kSoakKindNames[KindIndex(c.kind)], c.port, Seconds(c.greeted - load_start), Seconds(c.ended - load_start),
          c.ended_by_relay ? ", ended by the relay" : "", UtcField(kFirstPairMs + k * outcome.pair_step_ms).c_str(),
          Seconds(seen.first_seen[k] - load_start), seen.tracked[k]));
    }
  }
  return lost_here;
}

Lines CountLines(const SoakRecordClients& record, const SoakOutcome& outcome) {
  Lines lines;
  lines.written = outcome.pairs_written;
  const PairSightings& seen = record.sightings();
  CountMerged(seen, lines);
  std::vector<char> covered(lines.written, 0);
  for (const auto& owned : record.clients()) {
    const SoakClient& c = *owned;
    if (!c.tracked) continue;
    lines.repeated += c.repeated;
    lines.other += c.other_lines;
    lines.received += static_cast<long>(c.got.size());
    if (!c.slot || c.refused) continue;
    ++lines.readers_checked;
    const long lost_here = CountLost(c, seen, outcome, lines, covered);
    lines.lost += lost_here;
    if (lost_here > 0) ++lines.readers_losing;
  }
  for (int k = 0; k < lines.written; ++k) {
    if (seen.any[k] && !covered[k]) ++lines.uncovered;
  }
  return lines;
}

void PrintLines(const Lines& l, const SoakOutcome& outcome) {
  std::printf("lines: %d pairs written (%ld short writes to the pty), period %.4f ms\n", l.written,
              outcome.pty_short_writes, outcome.period_ms);
  std::printf("  well-behaved readers (readers and bursts with a slot): %d, %ld report lines received\n",
              l.readers_checked, l.received);
  std::printf("  lines lost by them: %ld of %ld expected, at %d reader(s)\n", l.lost, l.expected, l.readers_losing);
  for (const std::string& loss : l.losses) std::printf("    %s\n", loss.c_str());
  std::printf("  pairs merged by the relay's read: %ld%s; pairs seen by no client otherwise: %ld\n", l.merged,
              l.merged > 0 ? Format(" (1 in %.0f)", static_cast<double>(l.written) / l.merged).c_str() : "",
              l.unseen);
  std::printf("  reports with no well-behaved reader connected (not checked): %ld; repeated reports: %ld; other "
              "lines: %ld\n", l.uncovered, l.repeated, l.other);
}

// ---- the end -----------------------------------------------------------------

struct End {
  bool alive = false;
  long final_readers = 0, final_closing = 0;
  bool garbage_closing = false, garbage_present = false;
};

End CountEnd(const Clients& clients, const SoakOutcome& outcome) {
  End e;
  e.alive = !outcome.crash_status;
  for (const auto& owned : clients) {
    const SoakClient& c = *owned;
    if (!c.final_phase || !c.slot) continue;
    if (c.kind == SoakKind::kFinal) {
      ++e.final_readers;
      if (c.closing_lines == 1) ++e.final_closing;
    } else {
      e.garbage_present = true;
      e.garbage_closing = c.closing_lines == 1;
    }
  }
  return e;
}

void PrintEnd(const End& e, const SoakOutcome& outcome) {
  const SoakProbe& probe = outcome.probe;
  std::printf("end: relay %s after the load; a new client got %s%s\n", e.alive ? "alive" : "GONE",
              probe.text.empty() ? "no chance" : probe.text.c_str(),
              probe.answered ? Format(" after %.1f ms", probe.answer_ms).c_str() : "");
  if (!e.alive) return;
  std::printf("  SIGTERM: %s after %.0f ms; closing line \"199 ...\" at %ld of %ld readers%s\n",
              outcome.exit_status ? DescribeWaitStatus(*outcome.exit_status).c_str() : "NOT ENDED within 10 s",
              outcome.exit_ms, e.final_closing, e.final_readers,
              e.garbage_present ? (e.garbage_closing ? " and at the garbage sender" : ", NOT at the garbage sender")
                                : "");
}

// ---- targets -----------------------------------------------------------------

void PrintMemoryTarget(const SoakOutcome& o) {
  const bool memory_known = o.warm.rss >= 0 && o.end_of_load.rss >= 0;
  const bool memory_flat = memory_known && o.end_of_load.rss <= o.warm.rss + kMemoryToleranceKib &&
                           (o.after.rss < 0 || o.after.rss <= o.warm.rss + kMemoryToleranceKib);
  std::printf("  memory flat       VmRSS %s after warm-up (%s), %s at the end of the load, %s at rest; "
              "target end <= start + 1 MB: %s\n", Megabytes(o.warm.rss).c_str(), o.warm.label.c_str(),
              Megabytes(o.end_of_load.rss).c_str(), Megabytes(o.after.rss).c_str(), Verdict(memory_flat));
  // A step (one large allocation kept) or a slope (growth that goes on).
  const auto half = std::find_if(o.samples.begin(), o.samples.end(), [&](const SoakSample& s) {
    return s.rss >= 0 && std::atof(s.label.c_str()) >= o.seconds / 2;
  });
  if (half != o.samples.end() && o.end_of_load.rss >= 0) {
    std::printf("                    over the second half of the load: VmRSS %.2f MB at %s, %.2f MB at the end "
                "(%+.2f MB)\n", Mb(half->rss), half->label.c_str(), Mb(o.end_of_load.rss),
                Mb(o.end_of_load.rss - half->rss));
  }
}

void PrintLoadRange(const SoakOutcome& o) {
  long min_rss = std::numeric_limits<long>::max(), max_rss = 0;
  int min_fds = std::numeric_limits<int>::max(), max_fds = 0;
  std::vector<SoakSample> under_load = o.samples;
  under_load.push_back(o.end_of_load);
  for (const SoakSample& s : under_load) {
    if (s.rss < 0) continue;
    min_rss = std::min(min_rss, s.rss);
    max_rss = std::max(max_rss, s.rss);
    min_fds = std::min(min_fds, s.fds);
    max_fds = std::max(max_fds, s.fds);
  }
  if (max_rss <= 0) return;
  std::printf("                    under load (every 30 s and at the end): VmRSS %.2f to %.2f MB, descriptors %d "
              "to %d; VmHWM at the end %.2f MB; RssAnon %.2f MB at rest before, %.2f MB after\n", Mb(min_rss),
              Mb(max_rss), min_fds, max_fds, Mb(o.end_of_load.hwm), Mb(o.before.anon), Mb(o.after.anon));
}

// The descriptors of one side that the other lacks, or has to another end.
void PrintOnlyIn(const char* side, const std::map<int, std::string>& these, const std::map<int, std::string>& those,
                 int most) {
  int shown = 0;
  for (const auto& [fd, target] : these) {
    const auto there = those.find(fd);
    if ((there == those.end() || there->second != target) && shown++ < most) {
      std::printf("                    %s only: %d -> %s\n", side, fd, target.c_str());
    }
  }
}

void PrintDescriptorTarget(const SoakOutcome& o) {
  const bool fds_flat = o.after.fds >= 0 && o.after.fds == o.before.fds && o.rest_reached;
  std::printf("  descriptors flat  %d at rest before the load, %s after%s; target equal: %s\n", o.before.fds,
              o.after.fds >= 0 ? std::to_string(o.after.fds).c_str() : "none",
              o.rest_reached ? "" : " (clients not all released)", Verdict(fds_flat));
  if (o.after.fds >= 0 && o.fds_after != o.fds_before) {
    PrintOnlyIn("before", o.fds_before, o.fds_after, std::numeric_limits<int>::max());
    PrintOnlyIn("after", o.fds_after, o.fds_before, 20);
  }
}

void PrintLossTarget(const AllTotals& totals, const Lines& lines, const End& e) {
  long readers_dropped = totals[KindIndex(SoakKind::kReader)].dropped + totals[KindIndex(SoakKind::kReader)].ended +
                         totals[KindIndex(SoakKind::kBurst)].dropped + totals[KindIndex(SoakKind::kBurst)].ended;
  const bool nothing_lost = lines.lost == 0 && readers_dropped == 0 && (!e.alive || e.final_closing == e.final_readers);
  std::printf("  nothing lost      %ld lines lost, %ld well-behaved readers dropped, \"199\" at %ld of %ld; "
              "target none lost: %s\n", lines.lost, readers_dropped, e.final_closing, e.final_readers,
              Verdict(nothing_lost));
}

void PrintCrashTarget(const SoakOutcome& o) {
  const bool alive = !o.crash_status;
  const bool no_crash = alive && o.probe.answered && o.json_probe_answered && o.exit_status &&
                        WIFEXITED(*o.exit_status) && WEXITSTATUS(*o.exit_status) == 0;
  const std::string how =
      !alive ? Format("ended %.1f s into the load: %s", Seconds(o.crash_at - o.load_start),
                      DescribeWaitStatus(*o.crash_status).c_str())
             : Format("alive through the load, %s a new client, %s a new JSON client, %s",
                      o.probe.answered ? "answered" : "DID NOT ANSWER",
                      o.json_probe_answered ? "answered" : "DID NOT ANSWER",
                      o.exit_status ? DescribeWaitStatus(*o.exit_status).c_str() : "did not end on SIGTERM");
  std::printf("  no crash          %s; target alive, answering, exit 0 on SIGTERM: %s\n", how.c_str(),
              Verdict(no_crash));
}

}  // namespace

void PrintSampleHeading() {
  std::printf("relay figures (MB; descriptors; clients as the relay counts them, open on this side; connects so "
              "far; MB of garbage sent since the row before; the relay's JSON clients; so far: JSON churn "
              "connections, stalled clients dropped on both ports, slowloris closed)\n");
  std::printf("  %-14s %7s %7s %7s %6s %8s %8s %9s %8s %5s %8s %6s %6s\n", "", "VmRSS", "VmHWM", "RssAnon", "fds",
              "relay's", "open", "connects", "garbage", "json", "churn", "drops", "slowl.");
}

void PrintSample(const SoakSample& s, long long garbage_before) {
  if (s.rss < 0) {
    std::printf("  %-14s relay gone\n", s.label.c_str());
  } else {
    std::printf("  %-14s %7.2f %7.2f %7.2f %6d %8d %8d %9ld %8.1f %5d %8ld %6ld %6ld\n", s.label.c_str(), Mb(s.rss),
                Mb(s.hwm), Mb(s.anon), s.fds, s.relay_clients, s.open_clients, s.connects,
                static_cast<double>(s.garbage - garbage_before) / 1e6, s.json_clients, s.churns, s.drops,
                s.slowloris);
  }
  std::fflush(stdout);
}

void PrintSoakReport(const SoakOutcome& outcome, const SoakRecordClients& record, const SoakJsonClients& json) {
  std::printf("\n");
  if (outcome.crash_status) {
    std::printf("THE RELAY ENDED during the load, %.1f s in: %s\n", Seconds(outcome.crash_at - outcome.load_start),
                DescribeWaitStatus(*outcome.crash_status).c_str());
  }
  const AllTotals totals = CountByBehaviour(record.clients());
  PrintBehaviours(totals, record.tally(), outcome.rate_hz);
  PrintAnswers(CountAnswers(record.clients(), outcome.load_start), outcome);
  PrintOddities(record.tally());
  const Lines lines = CountLines(record, outcome);
  PrintLines(lines, outcome);
  const End end = CountEnd(record.clients(), outcome);
  PrintEnd(end, outcome);

  std::printf("\ntargets\n");
  PrintMemoryTarget(outcome);
  PrintLoadRange(outcome);
  PrintDescriptorTarget(outcome);
  PrintLossTarget(totals, lines, end);
  PrintCrashTarget(outcome);
  std::printf("  peak memory       VmHWM %s at the end of the load, %s at rest after (figure only)\n",
              Megabytes(outcome.end_of_load.hwm).c_str(), Megabytes(outcome.after.hwm).c_str());
  json.Report(end.alive);
  std::fflush(stdout);
}

}  // namespace bench
