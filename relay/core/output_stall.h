#pragma once
// OutputStall tells a client that has stopped reading from one that reads,
// however slowly, from how much output still waits for it.
//
// The service measures a client's unsent bytes (its own queue plus what the
// kernel holds for the connection) just before it queues the next piece of
// output, and asks Stopped(). A client has stopped when:
// - more than max_unsent_bytes wait for it, or
// - something has waited for it, without the amount ever shrinking, for
//   max_stall_ms.
// A reader, even one on a slow link, takes some of its backlog between two
// pieces, so the amount shrinks or reaches zero; a client that reads nothing
// only ever grows its backlog. Measured before a piece is queued, a reader
// whose link keeps up shows nothing unsent at all.
//
// Qt-free; times are a steady clock's milliseconds. Not thread-safe.

#include <cstdint>
#include <optional>

namespace relay {

class OutputStall {
 public:
  struct Limits {
    int64_t max_unsent_bytes = 64 * 1024;
    int64_t max_stall_ms = 30000;
  };

  explicit OutputStall(Limits limits) : limits_(limits) {}

  // Notes `unsent_bytes` at `now_ms`; true when the client has stopped
  // reading. Once true, it stays true.
  bool Stopped(int64_t unsent_bytes, int64_t now_ms);

 private:
  Limits limits_;
  int64_t last_unsent_ = 0;
  std::optional<int64_t> waiting_since_ms_;  // unsent and not shrinking since
  bool stopped_ = false;
};

}  // namespace relay
