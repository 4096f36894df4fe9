#pragma once
// Cuts a serial byte stream into NMEA sentences, "$" through CR, and reads a
// port on each poll tick without waiting.
//
// The stream may start in the middle of a sentence, carry garbage and NUL
// bytes, lose bytes, and deliver a sentence across several reads or several
// sentences in one read. The rules:
//   - a CR with no "$" in front of it in the buffer discards the buffer;
//   - text in front of a "$" is discarded once a CR stands before that "$";
//   - otherwise the text from the first "$" through the first CR after it is
//     one sentence; the LF that follows a CR is discarded with the next cut.
// Example: reads "xx$GPG" "GA,1*3A\r\n$GPRMC" give one sentence
// "$GPGGA,1*3A\r" and keep "\n$GPRMC" waiting for its CR.
//
// A sentence cut so that holds a byte outside printable ASCII in front of
// its CR (an LF, a NUL, an escape sequence, a byte above 0x7E) is dropped
// and counted in dropped_sentences(): nothing downstream, neither the
// decoder nor a client in raw mode, ever sees a control byte of the
// receiver's.
//
// line_buffer() cap: a real sentence is at most 82 bytes; the buffer is allowed
// kLineBufferCap (4096) bytes. When, after the cutting, more than that is
// left, it holds no CR at all: the text in front of its last "$" is deleted
// (the newest sentence start survives), and if what is left is still longer
// than the cap the buffer is emptied. Memory therefore stays below the cap
// plus one read, however long a stream runs without CR.
//
// Not thread-safe; everything runs on the thread that polls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

// The receiving side of the framer: the sentence decoder, or a test fake.
class SentenceSink {
 public:
  virtual ~SentenceSink() = default;
  // One whole sentence, from "$" through CR, in arrival order.
  virtual void DispatchSentence(std::string_view sentence) = 0;
  // Called once after every read that delivered bytes.
  virtual void EndOfBatch() = 0;
};

// A serial device as the poll tick sees it: a serial port, or a test fake.
class QueuedByteSource {
 public:
  virtual ~QueuedByteSource() = default;
  // Clears line errors (framing, parity, overrun) and returns how many
  // received bytes are queued; -1 when the device has gone away.
  virtual long ClearErrorsAndCountQueued() = 0;
  // Reads at most `capacity` queued bytes into `buffer` without waiting and
  // returns how many; 0 when nothing could be read this time; -1 when the
  // device has gone away.
  virtual long ReadQueued(char* buffer, size_t capacity) = 0;
};

class NmeaFramer {
 public:
  static constexpr size_t kLineBufferCap = 4096;

  // What one poll tick did.
  enum class PollResult {
    kBusy,           // a tick arrived while ProcessInput ran: dropped
    kNothingQueued,  // no byte waiting, or a read that gave none
    kDelivered,      // bytes were read and processed
    kDeviceGone,     // the source reported that the device went away
  };

  // `sink` must outlive the framer. `read_buffer_size` is the most one poll
  // reads (the receiver's read_buffer_size()).
  NmeaFramer(SentenceSink* sink, size_t read_buffer_size);

  NmeaFramer(const NmeaFramer&) = delete;
  NmeaFramer& operator=(const NmeaFramer&) = delete;

  size_t read_buffer_size() const { return read_buffer_.size(); }

  // One poll tick: unless busy, asks `source` what is queued and reads it,
  // at most read_buffer_size() bytes, into ProcessInput.
  PollResult PollPort(QueuedByteSource& source);

  // Appends `bytes` to line_buffer(), hands every complete sentence to the sink,
  // then runs the sink's end-of-batch step, also when no sentence completed.
  // busy_count() is raised meanwhile, also if the sink throws.
  void ProcessInput(std::string_view bytes);

  // Forgets any partial sentence (a fresh open starts clean).
  void ClearLineBuffer() { line_buffer_.clear(); }

  const std::string& line_buffer() const { return line_buffer_; }
  int busy_count() const { return busy_count_; }
  // Sentences dropped for a byte outside printable ASCII since creation.
  uint64_t dropped_sentences() const { return dropped_sentences_; }

 private:
  void CutSentences();
  void EnforceCap();

  SentenceSink* const sink_;
  std::vector<char> read_buffer_;
  std::string line_buffer_;
  int busy_count_ = 0;
  uint64_t dropped_sentences_ = 0;
};

}  // namespace relay
