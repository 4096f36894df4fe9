#pragma once
// Reading the receiver captures in tests/data for replay.
//
// A capture holds one sentence per line; lines starting with "#" are the
// capture's own comments (device, submitter, date), not receiver output.
// Most lines end in LF alone, while a receiver ends every sentence with
// CR LF, so replay adds the CR where it is missing.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace relay::testing {

inline std::string CapturePath(const std::string& name) {
  return std::string(RELAY_TEST_DATA_DIR) + "/" + name;
}

// The capture's sentences without comment lines and without line ends.
inline std::vector<std::string> ReceiverLines(const std::string& name) {
  std::ifstream in(CapturePath(name), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    lines.push_back(line);
  }
  return lines;
}

// The bytes a receiver would have sent: every sentence followed by CR LF.
inline std::string ReceiverStream(const std::string& name) {
  std::string stream;
  for (const std::string& line : ReceiverLines(name)) stream += line + "\r\n";
  return stream;
}

}  // namespace relay::testing
