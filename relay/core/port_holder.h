#pragma once
// Who holds a local TCP port the relay could not listen on, as far as
// /proc tells: the listening socket's inode from net/tcp and net/tcp6, then
// the process with that socket among its descriptors. A user sees only his
// own processes' descriptors; root sees all. For the message that follows
// "Cannot listen on TCP port N": the relay's default port 2947 is gpsd's
// too, and Debian's gpsd package listens there through systemd.

#include <cstdint>
#include <optional>
#include <string>

namespace relay {

struct PortHolder {
  int pid = 0;
  std::string program;  // its /proc/PID/comm, e.g. "gpsd" or "systemd"
};

// The process listening on TCP `port` (any address), nullopt when none can
// be seen. `proc` is the folder of the process file system.
std::optional<PortHolder> ListeningProcess(uint16_t port, const std::string& proc = "/proc");

// One line on the likely holder of a taken `port`, without a leading
// "fixrelay: "; "" when nothing useful can be said.
std::string TakenPortHint(uint16_t port, const std::optional<PortHolder>& holder);

}  // namespace relay
