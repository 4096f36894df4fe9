#pragma once
// Cuts the byte stream received from the server into lines.
//
// The relay's lines (LineEnd::kCrLf, the default): only the pair CR LF ends
// a line; a lone CR or LF is an ordinary byte of the line. JSON lines
// (LineEnd::kLf): an LF ends a line, and a CR right before it is dropped.
// What follows is said for CR LF; it holds for LF alike. Bytes may arrive in any pieces: a line split across reads is
// handed on once, when its CR LF has arrived (also when the CR ends one read
// and the LF starts the next), and several lines in one read are handed on
// in order. Example: reads "200 1234" "56 E8.1 N50.1 12 7\r" "\n101 Fix"
// give the line "200 123456 E8.1 N50.1 12 7" and keep "101 Fix" waiting.
//
// ReceiveBuffer cap: a real line is well under 100 bytes; the buffer is
// allowed kReceiveBufferCap (64 KiB). A line longer than that is never
// handed on: once more than the cap is buffered without CR LF, the buffered
// bytes are dropped, and so is everything that follows up to and including
// the next CR LF, so the tail of an overlong line never passes for a line of
// its own. A complete line longer than the cap that arrives in one read is
// skipped the same way. Memory therefore stays below the cap plus one read,
// however long a peer sends without CR LF.
//
// Nothing here depends on the connection: the caller keeps one assembler
// across connections, so an unfinished line of one connection is completed
// by the first bytes of the next. Not thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace display {

class LineAssembler {
 public:
  static constexpr size_t kReceiveBufferCap = 64 * 1024;

  enum class LineEnd { kCrLf, kLf };

  // From the next Append on; bytes already buffered are cut by it too.
  void SetLineEnd(LineEnd line_end) { line_end_ = line_end; }

  // Appends `bytes` exactly as received and returns the lines they complete,
  // in order, each without its CR LF (an empty line is an empty text).
  std::vector<std::string> Append(std::string_view bytes);

  // Received bytes not yet cut into lines.
  const std::string& ReceiveBuffer() const { return receive_buffer_; }
  // True while the rest of an overlong line is being thrown away.
  bool DroppingOverlongLine() const { return dropping_; }

 private:
  // Empties the buffer, but keeps a CR at its end so that an LF at the start
  // of the next read still ends the line being dropped.
  void DropBuffered();

  std::string receive_buffer_;
  bool dropping_ = false;
  LineEnd line_end_ = LineEnd::kCrLf;
};

}  // namespace display
