/*
 * Offers the unwritten rest to a ByteWriter until all bytes are taken, the writer refuses for
 * good, or progress stops too long.
 */
#include "relay/core/init_command.h"

namespace relay {

size_t WriteUntilStalled(ByteWriter& writer, std::string_view bytes, int64_t stall_ms,
                         const TickClockMs& clock_ms) {
  size_t total = 0;
  int64_t last_progress = clock_ms();
  while (total < bytes.size()) {
    // After 5 of 13 bytes, this offers the other 8.
    const long written = writer.WriteSome(bytes.data() + total, bytes.size() - total);
    if (written < 0) break;
    if (written > 0) {
      total += static_cast<size_t>(written);
      last_progress = clock_ms();
    } else if (clock_ms() - last_progress > stall_ms) {
      break;
    }
  }
  return total;
}

}  // namespace relay
