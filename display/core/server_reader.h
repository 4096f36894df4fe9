#pragma once
// What the viewer makes of the bytes its server sends, whichever of the two
// protocols the server speaks.
//
// The first line of a connection tells the protocol: a line that begins with
// "{" is gpsd's JSON protocol (its VERSION object: gpsd itself, or the
// relay's JSON port), anything else the relay's line protocol. It is told
// by the line's first byte, so a JSON server whose lines end in LF alone is
// understood from its first line on. From then on:
//   relay lines  cut at CR LF; each is a record (relay_link::ReadRecordLine),
//                nothing is sent
//   gpsd JSON    cut at LF (a CR before it dropped); kWatchCommand is to be
//                sent once (TakeReply); each line goes through
//                GpsdJsonReader, and what it ignores changes nothing
// The first line a connection begins must be one its protocol opens with,
// or the server is no position server at all (a web server's answer, an
// ssh banner) and the protocol becomes kNoPositionServer:
//   relay lines  its greeting (codes 101 to 110) or its refusal (150):
//                "101 Fixrelay 0.72 ready.", or the same in raw mode's
//                form, "$PDOVR,101,Fixrelay 0.72 ready"
//   gpsd JSON    its VERSION object
// From then on, up to the next connection, nothing more is read: no line
// is handed on and the unfinished rest is dropped, so that none of it can
// reach the next connection.
// Lines are cut by one common::LineSplitter, whose limit, kMaxLineLength
// (a longer line is dropped unseen), bounds what a server can make the
// viewer hold, and whose unfinished line outlives a connection (so its
// first byte tells the next connection's protocol; such a line, begun
// before the connection, is not the one judged). Qt-free; not thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_splitter.h"
#include "common/relay_link/line_protocol.h"
#include "display/core/gpsd_json_reader.h"

namespace display {

class ServerReader {
 public:
  enum class Protocol { kUnknown, kRelayLines, kGpsdJson, kNoPositionServer };

  // A real line is well under 100 bytes.
  static constexpr size_t kMaxLineLength = 64 * 1024;
  // How lines are cut until a JSON server's first byte makes a LF end them.
  static constexpr common::LineSplitter::Rules kLineRules{
      kMaxLineLength, common::LineSplitter::LineEnd::kCrLf, common::LineSplitter::Overlong::kDrop};

  // A connection begins: its protocol is unknown until its first byte.
  void ConnectionOpened();

  // Appends bytes as received; returns the lines they complete, in order
  // (none once the server is no position server).
  std::vector<std::string> Append(std::string_view bytes);

  // What to send to the server now, once: kWatchCommand right after the
  // first byte showed JSON; "" otherwise.
  std::string TakeReply();

  // The record one complete line gives, or nullopt when the line changes
  // nothing (a JSON object that is ignored, any line once the server is no
  // position server: the first line can make it so). Before the protocol is
  // known a line is read as the relay's.
  std::optional<relay_link::Record> ReadLine(std::string_view line);

  Protocol protocol() const { return protocol_; }
  const common::LineSplitter& lines() const { return lines_; }

 private:
  // The server is no position server; returns nullopt for ReadLine.
  std::nullopt_t RejectServer();

  common::LineSplitter lines_{kLineRules};
  GpsdJsonReader json_;
  Protocol protocol_ = Protocol::kUnknown;
  std::string reply_;
  // What the next line read is, for the first-line rule.
  enum class NextLine { kAny, kCarriedOver, kFirst } next_line_ = NextLine::kAny;
};

}  // namespace display
