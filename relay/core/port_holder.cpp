/*
 * Finds which process listens on a port and words advice about it. ListeningProcess takes the
 * listening socket's inode from the kernel's TCP tables, then searches the process folders for a
 * descriptor that links to that inode. TakenPortHint reads no files: it works from the port and a
 * holder that may be empty, going from the most specific case to the most general.
 */
#include "relay/core/port_holder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace relay {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kGpsdPort = 2947;

// The inode of a socket listening on `port` in a net/tcp or net/tcp6
// table ("sl local_address rem_address st ... uid timeout inode"), "" if none.
std::string ListeningInode(const std::string& table, uint16_t port) {
  // A table that cannot be opened makes the reads below fail, so it gives "" just as a table
  // without a match does.
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode))
      continue;
    // The port follows the last colon in hex: 0100007F:0B83 is port 2947.
    const size_t colon = local.rfind(':');
    if (colon == std::string::npos || state != "0A") continue;  // 0A: LISTEN
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port && inode != "0") return inode;
  }
  return "";
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::optional<PortHolder> ListeningProcess(uint16_t port, const std::string& proc) {
  std::string inode = ListeningInode(proc + "/net/tcp", port);
  if (inode.empty()) inode = ListeningInode(proc + "/net/tcp6", port);
  if (inode.empty()) return std::nullopt;
  const std::string target = "socket:[" + inode + "]";
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator(proc, error)) {
    const std::string pid = process.path().filename().string();
    // Process folders have all-digit names; this passes over others such as net and self.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;  // another user's process
    // With an error code, a folder that cannot be opened gives an empty range and no exception, so
    // the search goes on with the next process.
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code gone;
      // A descriptor closed since the listing reads as an empty path, which never equals the
      // target.
      if (fs::read_symlink(fd.path(), gone).string() == target) {
        return PortHolder{std::atoi(pid.c_str()), FirstLine(process.path() / "comm")};
      }
    }
  }
  return std::nullopt;
}

std::string TakenPortHint(uint16_t port, const std::optional<PortHolder>& holder) {
  const std::string port_text = "port " + std::to_string(port);
  if (holder && holder->program == "gpsd") {
    return port_text + " is held by gpsd (process " + std::to_string(holder->pid) +
           "); stop it with \"systemctl disable --now gpsd.socket gpsd.service\", or choose "
           "another \"ipport\"";
  }
  // Process 1 on another port, say 5000, falls through to the general wording.
  if (holder && holder->pid == 1 && port == kGpsdPort) {
    return port_text + " is held by systemd for gpsd.socket, which starts gpsd on demand; "
           "\"systemctl disable --now gpsd.socket\" frees it, or choose another \"ipport\"";
  }
  if (holder) {
    return port_text + " is held by " + holder->program + " (process " +
           std::to_string(holder->pid) + ")";
  }
  if (port == kGpsdPort) {
    return port_text + " is gpsd's port too: most likely a gpsd or its gpsd.socket holds it "
           "(\"systemctl disable --now gpsd.socket gpsd.service\" stops both)";
  }
  return "";
}

}  // namespace relay
