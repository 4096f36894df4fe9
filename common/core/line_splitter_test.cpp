#include "common/core/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {
namespace {

using namespace std::string_literals;
using LineEnd = LineSplitter::LineEnd;
using Overlong = LineSplitter::Overlong;
using Rules = LineSplitter::Rules;

constexpr size_t kMax = 8;
// As the viewer reads the relay's lines and a JSON server's, and as the
// relay's JSON service reads requests; with a short limit.
constexpr Rules kCrLfLines{kMax, LineEnd::kCrLf, Overlong::kDrop, false, '\0'};
constexpr Rules kLfLines{kMax, LineEnd::kLf, Overlong::kDrop, false, '\0'};
constexpr Rules kRequests{kMax, LineEnd::kLf, Overlong::kReport, true, ';'};

// `rules` with room for the longest line of a case that is not about the
// limit.
Rules Roomy(Rules rules) {
  rules.max_length = 64;
  return rules;
}

// Feeds `pieces` in order: the lines each completed, "!" for an overlong
// one, and "|" after each piece.
std::vector<std::string> Feed(LineSplitter& splitter, const std::vector<std::string>& pieces) {
  std::vector<std::string> events;
  for (const std::string& piece : pieces) {
    for (LineSplitter::Line& line : splitter.Append(piece)) {
      events.push_back(line.overlong ? "!" : std::move(line.text));
    }
    events.emplace_back("|");
  }
  return events;
}

struct SplitCase {
  const char* name;
  Rules rules;
  std::vector<std::string> pieces;
  std::vector<std::string> events;  // lines, "|" after each piece
  std::string left;                 // pending() afterwards
};

TEST(LineSplitterTest, CutsLinesAtTheirEndsInAnyPieces) {
  const SplitCase cases[] = {
      // Only CR LF ends a line.
      {"one line in one piece", kCrLfLines, {"200 1 E8\r\n"}, {"200 1 E8", "|"}, ""},
      {"a line in two pieces is handed on once, when complete", kCrLfLines,
       {"200 1", "234\r\n"}, {"|", "200 1234", "|"}, ""},
      {"a CR ending one piece pairs with the LF starting the next", kCrLfLines,
       {"101 a\r", "\n102 b\r\n"}, {"|", "101 a", "102 b", "|"}, ""},
      {"two lines in one piece, in order", kCrLfLines, {"101 a\r\n102 b\r\n"},
       {"101 a", "102 b", "|"}, ""},
      {"a lone CR and a lone LF stay in the line", kCrLfLines, {"a\rb\nc\r\n"}, {"a\rb\nc", "|"},
       ""},
      {"LF CR is no line end", kCrLfLines, {"a\n\rb"}, {"|"}, "a\n\rb"},
      {"CR CR LF leaves one CR in the line", kCrLfLines, {"a\r\r\n"}, {"a\r", "|"}, ""},
      {"empty lines", kCrLfLines, {"\r\n\r\n"}, {"", "", "|"}, ""},
      {"an unfinished line waits", kCrLfLines, {"200 12", "3"}, {"|", "|"}, "200 123"},
      {"NUL and high bytes are ordinary", kCrLfLines, {"a\0\xFF\xB0\r\n"s}, {"a\0\xFF\xB0"s, "|"},
       ""},
      {"an empty piece", kCrLfLines, {""}, {"|"}, ""},
      // A LF ends a line, most often with a CR before it.
      {"CR LF", kLfLines, {"{\"a\":1}\r\n{}\r\n"}, {"{\"a\":1}", "{}", "|"}, ""},
      {"LF alone", kLfLines, {"{\"a\":1}\n{\"b\"", ":2}\n"}, {"{\"a\":1}", "|", "{\"b\":2}", "|"},
       ""},
      {"CR ending one piece, LF starting the next", kLfLines, {"{}\r", "\n"}, {"|", "{}", "|"}, ""},
      {"a CR elsewhere stays", kLfLines, {"a\rb\r\r\n"}, {"a\rb\r", "|"}, ""},
      {"an empty line", kLfLines, {"\r\n\n"}, {"", "", "|"}, ""},
      // Requests end at ';' too, and empty ones give nothing.
      {"requests with LF and CR LF", kRequests, {"?POLL;\n?A;\r\n"}, {"?POLL;", "?A;", "|"}, ""},
      {"a request without a line end is complete at its semicolon", kRequests,
       {R"(?W={"a":1};)"}, {R"(?W={"a":1};)", "|"}, ""},
      {"several on one line", kRequests, {"?W={};?P; ?V\n"}, {"?W={};", "?P;", " ?V", "|"}, ""},
      {"a semicolon inside a string ends nothing", kRequests,
       {R"({"a;\";"};)"}, {R"({"a;\";"};)", "|"}, ""},
      {"a string never runs past a line end", kRequests, {"?X\"a;\n?P;"},
       {"?X\"a;", "?P;", "|"}, ""},
      {"a request in pieces", kRequests, {"?WA", "TCH={}", ";\r", "\n?PO"},
       {"|", "|", "?WATCH={};", "|", "|"}, "?PO"},
      {"empty requests give nothing", kRequests, {"\n\r\n;"}, {";", "|"}, ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineSplitter splitter(Roomy(c.rules));
    EXPECT_EQ(Feed(splitter, c.pieces), c.events);
    EXPECT_EQ(splitter.pending(), c.left);
  }
}

// Whether a long line is handed on depends on its length alone, not on how
// its bytes were cut into pieces: every piece size is tried.
TEST(LineSplitterTest, ALineLongerThanTheLimitIsThrownAwayHoweverItArrives) {
  const struct {
    const char* name;
    Rules rules;
    std::string stream;
    std::vector<std::string> lines;
  } cases[] = {
      {"at the limit, CR LF", kCrLfLines, "12345678\r\n" "x\r\n", {"12345678", "x"}},
      {"one over, CR LF", kCrLfLines, "123456789\r\n" "x\r\n", {"x"}},
      {"one over by a CR that ends no line", kCrLfLines, "12345678\r\r\n" "x\r\n", {"x"}},
      {"a lone LF does not end the dropped line", kCrLfLines, "123456789\nnot\r\n" "x\r\n", {"x"}},
      {"at the limit, LF", kLfLines, "12345678\n" "x\r\n", {"12345678", "x"}},
      {"at the limit, CR LF ending at LF", kLfLines, "12345678\r\n" "x\n", {"12345678", "x"}},
      {"one over, LF", kLfLines, "123456789\n" "x\n", {"x"}},
      {"far over", kLfLines, std::string(100, '[') + "\r\n" "x\n", {"x"}},
      {"the longest request", kRequests, "?2345678\r\n" "?x;", {"?2345678", "?x;"}},
      {"the longest request, its ';' counted", kRequests, "?234567;" "?x;", {"?234567;", "?x;"}},
      {"a request past the limit, through its LF", kRequests, "?23456789\n" "?x;", {"!", "?x;"}},
      {"a request past the limit, through its ';'", kRequests, "?23456789;?x;", {"!", "?x;"}},
      {"reported once however long", kRequests, std::string(50, 'x') + ";?x;", {"!", "?x;"}},
      {"a ';' in a string ends no overlong request", kRequests, "?23456789\";\";?x;", {"!", "?x;"}},
  };
  for (const auto& c : cases) {
    for (size_t piece = 1; piece <= c.stream.size(); ++piece) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      LineSplitter splitter(c.rules);
      std::vector<std::string> lines;
      for (size_t at = 0; at < c.stream.size(); at += piece) {
        for (LineSplitter::Line& line : splitter.Append(c.stream.substr(at, piece))) {
          lines.push_back(line.overlong ? "!" : std::move(line.text));
        }
        ASSERT_LE(splitter.pending().size(), kMax + 1);
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(splitter.pending(), "");
      EXPECT_FALSE(splitter.InsideLine());
    }
  }
}

// A peer that never ends a line: memory stays bounded, the line is thrown
// away once, and once the peer does end it, nothing of it passes for a
// line of its own.
TEST(LineSplitterTest, APeerThatNeverEndsALineCannotExhaustMemory) {
  for (const Rules& rules : {kCrLfLines, kRequests}) {
    LineSplitter splitter(rules);
    std::vector<std::string> events;
    for (int i = 0; i < 1000; ++i) {
      for (LineSplitter::Line& line : splitter.Append("xxxx\r")) {
        events.push_back(line.overlong ? "!" : line.text);
      }
      ASSERT_LE(splitter.pending().size(), kMax + 1);
    }
    EXPECT_TRUE(splitter.discarding());
    EXPECT_TRUE(splitter.InsideLine());
    EXPECT_EQ(events, rules.overlong == Overlong::kReport ? std::vector<std::string>{"!"}
                                                          : std::vector<std::string>{});
    EXPECT_EQ(Feed(splitter, {"tail\r\n200 1\r\n"}), (std::vector<std::string>{"200 1", "|"}));
    EXPECT_FALSE(splitter.discarding());
  }
}

TEST(LineSplitterTest, ANewLineEndCutsTheBytesHeldToo) {
  LineSplitter splitter(kCrLfLines);
  EXPECT_EQ(Feed(splitter, {"{}\n{\"a\"\r"}), (std::vector<std::string>{"|"}));
  splitter.SetLineEnd(LineEnd::kLf);
  EXPECT_EQ(Feed(splitter, {"\n"}), (std::vector<std::string>{"{}", "{\"a\"", "|"}));
  splitter.SetLineEnd(LineEnd::kLf);  // the same again changes nothing
  EXPECT_EQ(Feed(splitter, {"x\ny"}), (std::vector<std::string>{"x", "|"}));
  EXPECT_EQ(splitter.pending(), "y");
}

}  // namespace
}  // namespace common
