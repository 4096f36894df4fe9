#pragma once
// The command written to the receiver after the port opens, and the write
// loop that gives up once the line makes no progress for a while.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace relay {

// "AT^SGPSS=1,1" and CR: 13 bytes.
inline constexpr std::string_view kInitCommand = "AT^SGPSS=1,1\r";

// How long the write loop waits without a single byte going out.
inline constexpr int64_t kInitStallMs = 4000;

// A device that takes bytes: a serial port, or a test fake.
class ByteWriter {
 public:
  virtual ~ByteWriter() = default;
  // Writes at most `size` bytes, waiting no more than about a millisecond;
  // returns how many were taken, 0 when none fit this time, -1 when the
  // device refuses writes for good (it has gone away).
  virtual long WriteSome(const char* bytes, size_t size) = 0;
};

// Milliseconds from any fixed start; tests pass a stepping fake.
using TickClockMs = std::function<int64_t()>;

// Writes all of `bytes` to `writer`, calling it again while bytes remain.
// Every call that takes a byte restarts the stall timer; the loop stops once
// more than `stall_ms` have passed since the last progress (or the start),
// and at once when the writer answers -1. Returns the number of bytes written.
size_t WriteUntilStalled(ByteWriter& writer, std::string_view bytes, int64_t stall_ms,
                         const TickClockMs& clock_ms);

}  // namespace relay
