#include "relay/core/init_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay {
namespace {

// Takes bytes as a script says, one answer per call; the clock advances by
// `step_ms` on every reading.
class ScriptedWriter : public ByteWriter {
 public:
  explicit ScriptedWriter(std::vector<long> answers) : answers_(std::move(answers)) {}
  long WriteSome(const char* bytes, size_t size) override {
    ++calls;
    long answer = next_ < answers_.size() ? answers_[next_++] : 0;
    if (answer > 0) {
      answer = std::min<long>(answer, static_cast<long>(size));
      received.append(bytes, static_cast<size_t>(answer));
    }
    return answer;
  }
  std::string received;
  int calls = 0;

 private:
  std::vector<long> answers_;
  size_t next_ = 0;
};

TEST(InitCommandTest, IsTheThirteenByteCommand) {
  EXPECT_EQ(kInitCommand, "AT^SGPSS=1,1\r");
  EXPECT_EQ(kInitCommand.size(), 13u);
}

TEST(InitCommandTest, WritesUntilDoneOrStalled) {
  const struct {
    const char* name;
    std::vector<long> answers;
    size_t written;
    int calls;  // 0: not checked
  } cases[] = {
      {"all at once", {13}, 13, 1},
      {"in pieces", {5, 0, 0, 8}, 13, 4},
      // The clock advances 1000 ms per reading: the start, then one reading
      // per call without progress; more than 4000 ms means the fifth.
      {"never any progress", {}, 0, 5},
      {"progress restarts the stall timer", {0, 0, 0, 4, 0, 0, 0, 9}, 13, 8},
      {"stalls after a piece", {6}, 6, 6},
      {"device gone", {3, -1, 10}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWriter writer(c.answers);
    int64_t now = 0;
    const size_t written =
        WriteUntilStalled(writer, kInitCommand, kInitStallMs, [&now] { return now += 1000; });
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(writer.received, kInitCommand.substr(0, c.written));
    if (c.calls != 0) {
      EXPECT_EQ(writer.calls, c.calls);
    }
  }
}

}  // namespace
}  // namespace relay
