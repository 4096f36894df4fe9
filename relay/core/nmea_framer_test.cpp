/*
 * Drives NmeaFramer with tables of byte strings, with random bytes and with a fake serial device,
 * and compares what reaches the sink. The framing, dropping and cap tests call ProcessInput
 * directly, so each string stands for one read; the poll tests go through PollPort and the fake
 * device's queue. A recording sink turns each callback into a string, so comparing one vector
 * checks content, order and batch ends together. The framer holds a plain pointer to its sink, so
 * each test declares the sink first and lets it outlive the framer.
 */
#include "relay/core/nmea_framer.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace relay {
namespace {

using namespace std::string_literals;

// Records what the framer hands on; "|" marks each end of batch.
class RecordingSink : public SentenceSink {
 public:
  void DispatchSentence(std::string_view sentence) override {
    // The view refers to a local string in CutSentences that is gone after the call, so the sink
    // keeps its own copy. It is stored before the handler runs, so a handler that throws or polls
    // again leaves the sentence recorded.
    events.emplace_back(sentence);
    if (on_sentence) on_sentence();
  }
  void EndOfBatch() override { events.emplace_back("|"); }

  std::vector<std::string> events;
  // Runs in the middle of ProcessInput, while busy_count() is raised. Left empty, it does nothing.
  std::function<void()> on_sentence;
};

struct FramingCase {
  const char* name;
  // Each element goes into its own ProcessInput call, so the borders between elements are the read
  // borders under test.
  std::vector<std::string> reads;
  std::vector<std::string> events;  // sentences, "|" after each read
  std::string left;                 // line_buffer() afterwards
};

TEST(NmeaFramerTest, CutsSentencesFromDollarToCarriageReturn) {
  // In "noise\r$GPGGA,1" the CR is at 5 and the "$" at 6, so six bytes are erased and the start
  // stays. "garbage\r\nxx" has no "$" anywhere, so the whole buffer goes, including the "xx"
  // behind the CR.
  const FramingCase cases[] = {
      {"one sentence in one read", {"$GPGGA,1*00\r\n"}, {"$GPGGA,1*00\r", "|"}, "\n"},
      {"split across reads",
       {"$GPG", "GA,1", "*00\r\n"},
       {"|", "|", "$GPGGA,1*00\r", "|"},
       "\n"},
      {"several in one read, in order",
       {"$A\r\n$B\r\n$C\r\n"},
       {"$A\r", "$B\r", "$C\r", "|"},
       "\n"},
      {"carriage return ending a split read", {"$A", "\r", "\n$B\r"}, {"|", "$A\r", "|", "$B\r", "|"}, ""},
      {"read completing nothing still ends the batch", {"$GPGGA,"}, {"|"}, "$GPGGA,"},
      {"carriage return without dollar empties the buffer", {"garbage\r\nxx"}, {"|"}, ""},
      {"text before dollar goes once a carriage return precedes it",
       {"noise\r$GPGGA,1"},
       {"|"},
       "$GPGGA,1"},
      {"text before dollar without a carriage return is cut with the sentence",
       {"noise$A\r"},
       {"$A\r", "|"},
       ""},
      {"line feed stays until the next cut", {"$A\r\n", "$B\r\n"}, {"$A\r", "|", "$B\r", "|"}, "\n"},
      {"second dollar belongs to the first sentence", {"$GP$GPGGA\r"}, {"$GP$GPGGA\r", "|"}, ""},
      {"empty sentence", {"$\r"}, {"$\r", "|"}, ""},
      {"lone carriage returns", {"\r\r\r"}, {"|"}, ""},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    NmeaFramer framer(&sink, 2048);
    for (const std::string& read : c.reads) framer.ProcessInput(read);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(framer.line_buffer(), c.left);
    EXPECT_EQ(framer.busy_count(), 0);
  }
}

// Dropping happens after the cut, so a bad sentence costs only itself and the next one still
// arrives. When a CR is lost, "$GPGGA,12\n$GPGGA,34\r" is cut as one sentence and counts as one
// drop, not two.
TEST(NmeaFramerTest, SentencesWithBytesOutsidePrintableAsciiAreDroppedAndCounted) {
  // The s suffix on literals with a NUL keeps the bytes behind it; a plain literal would end
  // there. In the last row the CR at 5 precedes the "$" at 7, so the control bytes are erased
  // before the printable check and the count stays 0.
  const struct {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> events;
    uint64_t dropped;
  } cases[] = {
      {"a NUL byte", {"$A\0B\r\n$C\r"s}, {"$C\r", "|"}, 1},
      {"an escape sequence split across reads",
       {"$GPGGA,\x1b]0;PWNED", "\x07\x1b[2J12\r\n$B\r"},
       {"|", "$B\r", "|"},
       1},
      {"a line feed inside", {"$GPGGA,12\n$GPGGA,34\r"}, {"|"}, 1},
      {"bytes above 0x7E", {"$A\xff\r$B\x80\r$C\r"}, {"$C\r", "|"}, 2},
      {"a tab", {"$A\tB\r"}, {"|"}, 1},
      {"control bytes before the dollar are only garbage",
       {"\x1b[2J\0\r\x07$A\r"s},
       {"$A\r", "|"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    NmeaFramer framer(&sink, 2048);
    for (const std::string& read : c.reads) framer.ProcessInput(read);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(framer.dropped_sentences(), c.dropped);
  }
}

TEST(NmeaFramerTest, LineBufferIsCappedWithoutLosingTheNewestSentenceStart) {
  const size_t cap = NmeaFramer::kLineBufferCap;
  struct CapCase {
    const char* name;
    std::string read;
    std::string left;
  };
  // With a cap of 4096, the third row is 4107 bytes with its last "$" at 4099, so 8 bytes remain.
  // In the fourth the only "$" is at 0 and 4097 bytes follow from it, still over the cap, so the
  // buffer is emptied.
  const CapCase cases[] = {
      {"at the cap nothing is dropped", std::string(cap, 'x'), std::string(cap, 'x')},
      {"over the cap without dollar empties", std::string(cap + 1, 'x'), ""},
      {"over the cap keeps the last sentence start",
       std::string(cap, 'x') + "$GP" + "$GPGGA,1", "$GPGGA,1"},
      {"a start longer than the cap is dropped too", "$" + std::string(cap, 'x'), ""},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    NmeaFramer framer(&sink, 2048);
    // The input may exceed the 2048 given to the constructor, because that size limits only what
    // PollPort reads.
    framer.ProcessInput(c.read);
    EXPECT_EQ(framer.line_buffer(), c.left);
  }

  // The kept start completes into a sentence with the next read.
  RecordingSink sink;
  NmeaFramer framer(&sink, 2048);
  // The 4106 filler bytes are dollars too, so this shows that the last "$" is kept and not the
  // first: keeping the first would leave the buffer over the cap.
  framer.ProcessInput(std::string(cap + 10, '$') + "$GPGGA,1");
  framer.ProcessInput("*00\r\n");
  EXPECT_EQ(sink.events, (std::vector<std::string>{"|", "$GPGGA,1*00\r", "|"}));
}

TEST(NmeaFramerTest, RandomBytesNeitherCrashNorGrowTheBuffer) {
  // The fixed seed repeats the same reads on each run of a build, so a failure can be reproduced.
  std::mt19937 random(20240611);
  RecordingSink sink;
  NmeaFramer framer(&sink, 8192);
  const std::string valid = "$GPGGA,1*00\r\n";
  size_t reads = 0;
  size_t largest_read = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string read;
    // Remainders 4 and 5 both reach the default branch, so about a third of the rounds use
    // arbitrary bytes.
    switch (random() % 6) {
      case 0:  // a long run of NUL bytes
        // Lengths reach 8999, more than twice the cap, so a single read can force EnforceCap to
        // act.
        read.assign(random() % 9000, '\0');
        break;
      case 1:  // an overlong run without carriage return
        read.assign(random() % 9000, static_cast<char>('A' + random() % 26));
        break;
      case 2:  // dollars only
        read.assign(random() % 5000, '$');
        break;
      case 3:
        read = valid;
        break;
      default:  // any byte at all, CR and "$" included
        read.resize(random() % 600);
        for (char& b : read) b = static_cast<char>(random() % 256);
    }
    // A random length can be 0. PollPort never passes an empty read on, so such a round is skipped
    // and not counted.
    if (read.empty()) continue;
    largest_read = std::max(largest_read, read.size());
    framer.ProcessInput(read);
    ++reads;
    // Checked after every read, since the cap holds only once ProcessInput has returned; during
    // the call the buffer can be longer by one read.
    ASSERT_LE(framer.line_buffer().size(), NmeaFramer::kLineBufferCap);
    ASSERT_EQ(framer.busy_count(), 0);
  }
  size_t batches = 0;
  for (const std::string& e : sink.events) {
    // A sentence starts with "$", so it can't be mistaken for the batch mark.
    if (e == "|") {
      ++batches;
      continue;
    }
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front(), '$');
    EXPECT_EQ(e.back(), '\r');
    // find returns the first CR, so this also proves that no second CR is inside the sentence.
    EXPECT_EQ(e.find('\r'), e.size() - 1);
    // A sentence can consist of a full buffer left from earlier reads plus bytes of the current
    // one, hence the sum.
    EXPECT_LE(e.size(), NmeaFramer::kLineBufferCap + largest_read);
  }
  EXPECT_EQ(batches, reads);

  // After any garbage, a clean line behind a carriage return is delivered
  // intact (a sentence start left over from the garbage ends at that CR).
  sink.events.clear();
  // Without the leading CR, a leftover such as "$AB" would merge with the valid line, as a
  // sentence starts at the first "$" in the buffer.
  framer.ProcessInput("\r" + valid);
  // The leftover may come out as an extra sentence in front, so only the last two events are
  // fixed. The size check keeps the index below from wrapping around.
  ASSERT_GE(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[sink.events.size() - 2], "$GPGGA,1*00\r");
  EXPECT_EQ(sink.events.back(), "|");
}

TEST(NmeaFramerTest, BusyCountIsLoweredWhenTheSinkThrows) {
  RecordingSink sink;
  sink.on_sentence = [] { throw std::runtime_error("handler failed"); };
  NmeaFramer framer(&sink, 2048);
  // The exception passes through CutSentences and ProcessInput, and BusyGuard's destructor lowers
  // the count on the way. If the count stayed at 1, each later poll would return kBusy.
  EXPECT_THROW(framer.ProcessInput("$A\r"), std::runtime_error);
  EXPECT_EQ(framer.busy_count(), 0);
}

// A serial device in memory: queued bytes, and answers that can be forced.
class FakeSource : public QueuedByteSource {
 public:
  long ClearErrorsAndCountQueued() override {
    // Counted before the gone check, so calls that report a lost device count as well.
    ++count_calls;
    if (gone) return -1;
    return static_cast<long>(queued.size());
  }
  long ReadQueued(char* buffer, size_t capacity) override {
    // The flags act only here, after the count has reported queued bytes, so PollPort gets past
    // its first checks and meets the failure in the read itself.
    if (read_fails) return 0;
    if (gone_on_read) return -1;
    size_t n = std::min(capacity, queued.size());
    queued.copy(buffer, n);
    // Removing only the copied bytes leaves the rest for the next poll, as a driver's queue would.
    queued.erase(0, n);
    return static_cast<long>(n);
  }

  std::string queued;
  int count_calls = 0;
  bool gone = false;
  bool gone_on_read = false;
  bool read_fails = false;
};

TEST(NmeaFramerTest, PollReadsWhatIsQueuedUpToTheBufferSize) {
  RecordingSink sink;
  NmeaFramer framer(&sink, 128);
  FakeSource source;
  EXPECT_EQ(framer.PollPort(source), NmeaFramer::PollResult::kNothingQueued);
  EXPECT_TRUE(sink.events.empty()) << "no bytes, no end of batch";

  // 4 + 200 bytes are queued and the framer reads 128, so 76 wait for a later poll.
  source.queued = "$A\r\n" + std::string(200, 'x');
  EXPECT_EQ(framer.PollPort(source), NmeaFramer::PollResult::kDelivered);
  EXPECT_EQ(source.queued.size(), 204u - 128u) << "one poll reads at most one buffer";
  EXPECT_EQ(sink.events, (std::vector<std::string>{"$A\r", "|"}));

  // A second framer on the same sink has its own line buffer; its larger read buffer takes the
  // remaining 76 bytes in one poll.
  NmeaFramer larger(&sink, 8192);
  EXPECT_EQ(larger.read_buffer_size(), 8192u);
  EXPECT_EQ(larger.PollPort(source), NmeaFramer::PollResult::kDelivered);
  EXPECT_TRUE(source.queued.empty());
}

TEST(NmeaFramerTest, PollReportsFailuresWithoutProcessing) {
  const struct {
    const char* name;
    bool gone, gone_on_read, read_fails;
    NmeaFramer::PollResult result;
  } cases[] = {
      {"device gone", true, false, false, NmeaFramer::PollResult::kDeviceGone},
      {"device gone during the read", false, true, false, NmeaFramer::PollResult::kDeviceGone},
      {"read gave nothing", false, false, true, NmeaFramer::PollResult::kNothingQueued},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    NmeaFramer framer(&sink, 2048);
    FakeSource source;
    // A complete sentence is waiting, so an empty event list shows that nothing was processed, not
    // that there was nothing to cut.
    source.queued = "$A\r";
    source.gone = c.gone;
    source.gone_on_read = c.gone_on_read;
    source.read_fails = c.read_fails;
    EXPECT_EQ(framer.PollPort(source), c.result);
    EXPECT_TRUE(sink.events.empty());
  }
}

TEST(NmeaFramerTest, TickDuringProcessingIsDroppedAndBytesWait) {
  RecordingSink sink;
  NmeaFramer framer(&sink, 2048);
  FakeSource source;
  source.queued = "$A\r";
  // A handler that runs a nested event loop: a poll tick arrives inside it.
  std::vector<NmeaFramer::PollResult> nested;
  sink.on_sentence = [&] {
    // The outer poll has already taken "$A\r" from the queue, so these bytes are new and a nested
    // poll that wasn't refused would deliver them.
    source.queued += "$B\r";
    const int calls_before = source.count_calls;
    nested.push_back(framer.PollPort(source));
    EXPECT_EQ(source.count_calls, calls_before) << "a dropped tick must not touch the port";
  };
  EXPECT_EQ(framer.PollPort(source), NmeaFramer::PollResult::kDelivered);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0], NmeaFramer::PollResult::kBusy);
  EXPECT_EQ(source.queued, "$B\r");

  // With the handler still set, dispatching "$B\r" would queue another "$B\r" and poll again.
  sink.on_sentence = nullptr;
  EXPECT_EQ(framer.PollPort(source), NmeaFramer::PollResult::kDelivered);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"$A\r", "|", "$B\r", "|"}));
}

}  // namespace
}  // namespace relay
