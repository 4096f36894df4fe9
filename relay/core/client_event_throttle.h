#pragma once
// ClientEventThrottle: decides which client events (a connection accepted,
// refused or closed) the debug log writes, so that a peer that connects and
// closes in a loop cannot fill the disk.
//
// Per peer address (without its port, e.g. "127.0.0.1" or "::1"): the first
// kFreeEvents events are all logged; after them, an event is logged only
// when at least kInterval has passed since the last one logged for that
// address. The events left out in between are counted, and the count comes
// with the next event that is logged for the address (LeftOutNote words
// it). A count whose address never returns is never reported.
//
// An address with no event for kForgetAfter is forgotten once nothing of
// it is left out; it then starts again with kFreeEvents. At most kMaxPeers
// addresses are remembered: past that, the one whose last event is oldest
// is forgotten, with its count. Memory therefore stays bounded however many
// addresses a client uses.
//
// Use, for each client event, with the peer's address and a steady clock:
//   const ClientEventThrottle::Decision d =
//       throttle.Admit(address, std::chrono::steady_clock::now());
//   if (d.log) log.Debug("Connection", "Accept", text + LeftOutNote(d.left_out));
//
// Times must not go backwards for one object (a steady clock's). Qt-free;
// not thread-safe: one thread logs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace relay {

class ClientEventThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFreeEvents = 10;
  static constexpr Clock::duration kInterval = std::chrono::seconds(1);
  static constexpr Clock::duration kForgetAfter = std::chrono::seconds(60);
  static constexpr size_t kMaxPeers = 4096;

  struct Decision {
    bool log = true;
    // With log true: how many events of this address were left out since
    // the last one logged; 0 otherwise.
    uint64_t left_out = 0;
  };

  // One event of the peer at `address` at time `now`: whether to log it.
  Decision Admit(std::string_view address, Clock::time_point now);

  // How many addresses are remembered now.
  size_t RememberedPeers() const { return peers_.size(); }

 private:
  struct Peer {
    int logged = 0;  // counts up to kFreeEvents
    Clock::time_point last_logged;
    Clock::time_point last_event;
    uint64_t left_out = 0;
  };

  void MakeRoom(Clock::time_point now);

  std::unordered_map<std::string, Peer> peers_;
};

// " (N more events from this address not logged)" for N above 0, to append
// to the logged event's text; empty for 0.
std::string LeftOutNote(uint64_t left_out);

}  // namespace relay
