#include "relay/core/nmea_framer.h"

#include <algorithm>

#include "relay/core/nmea_sentence.h"

namespace relay {
namespace {

class BusyGuard {
 public:
  explicit BusyGuard(int& count) : count_(count) { ++count_; }
  ~BusyGuard() { --count_; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  int& count_;
};

}  // namespace

NmeaFramer::NmeaFramer(SentenceSink* sink, size_t read_buffer_size)
    : sink_(sink), read_buffer_(read_buffer_size, 0) {}

NmeaFramer::PollResult NmeaFramer::PollPort(QueuedByteSource& source) {
  // A handler running a nested event loop must not get a second batch
  // before the first is finished; the bytes wait in the driver's queue.
  if (busy_count_ > 0) return PollResult::kBusy;
  const long queued = source.ClearErrorsAndCountQueued();
  if (queued < 0) return PollResult::kDeviceGone;
  if (queued == 0) return PollResult::kNothingQueued;
  const size_t wanted = std::min(static_cast<size_t>(queued), read_buffer_.size());
  const long got = source.ReadQueued(read_buffer_.data(), wanted);
  if (got < 0) return PollResult::kDeviceGone;
  if (got == 0) return PollResult::kNothingQueued;
  ProcessInput(std::string_view(read_buffer_.data(), static_cast<size_t>(got)));
  return PollResult::kDelivered;
}

void NmeaFramer::ProcessInput(std::string_view bytes) {
  BusyGuard busy(busy_count_);
  line_buffer_.append(bytes);
  CutSentences();
  EnforceCap();
  sink_->EndOfBatch();
}

void NmeaFramer::CutSentences() {
  for (;;) {
    const size_t cr = line_buffer_.find('\r');
    if (cr == std::string::npos) return;
    const size_t dollar = line_buffer_.find('$');
    if (dollar == std::string::npos) {
      line_buffer_.clear();
    } else if (cr < dollar) {
      line_buffer_.erase(0, dollar);
    } else {
      // Copy first: the sink may feed the framer again (a nested poll is
      // dropped, but a test or owner may call ProcessInput directly).
      const std::string sentence = line_buffer_.substr(dollar, cr - dollar + 1);
      line_buffer_.erase(0, cr + 1);
      if (IsPrintableSentence(sentence)) {
        sink_->DispatchSentence(sentence);
      } else {
        ++dropped_sentences_;
      }
    }
  }
}

void NmeaFramer::EnforceCap() {
  if (line_buffer_.size() <= kLineBufferCap) return;
  // No CR is left, so the buffer is at most the start of one sentence
  // behind a long run of garbage.
  const size_t last_dollar = line_buffer_.rfind('$');
  if (last_dollar == std::string::npos ||
      line_buffer_.size() - last_dollar > kLineBufferCap) {
    line_buffer_.clear();
  } else {
    line_buffer_.erase(0, last_dollar);
  }
}

}  // namespace relay
