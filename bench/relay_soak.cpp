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
//
// The parts: bench/soak_harness.h runs the load and the phases after it,
// bench/soak_record_clients.h and bench/soak_json_clients.h are the clients
// of each port, bench/soak_report.h prints the rows and the figures (the
// JSON port's in soak_json_report.cpp).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/relay_harness.h"
#include "bench/soak_harness.h"

#ifndef FIXRELAY_PATH
#define FIXRELAY_PATH ""
#endif

int main(int argc, char** argv) {
  bench::SoakOptions options;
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
              "come and go (seed %llu)\n\n", options.seconds, bench::Soak::kRateHz, static_cast<unsigned long long>(options.seed));
  std::fflush(stdout);

  bench::RelayRig rig;
  bench::Soak soak(options, rig);
  if (const common::Status run = soak.Run(); !run.ok()) {
    std::printf("set-up failed: %s\n", run.message().c_str());
    return 1;
  }
  return 0;
}
