#include "relay/core/client_event_throttle.h"

#include <algorithm>

#include "common/core/plural.h"

namespace relay {

ClientEventThrottle::Decision ClientEventThrottle::Admit(std::string_view address,
                                                         Clock::time_point now) {
  auto found = peers_.find(std::string(address));
  if (found == peers_.end()) {
    MakeRoom(now);
    found = peers_.emplace(std::string(address), Peer{}).first;
  } else if (found->second.left_out == 0 && now - found->second.last_event >= kForgetAfter) {
    found->second = Peer{};
  }
  Peer& peer = found->second;
  peer.last_event = now;
  if (peer.logged < kFreeEvents) {
    ++peer.logged;
    peer.last_logged = now;
    return {true, 0};
  }
  if (now - peer.last_logged < kInterval) {
    ++peer.left_out;
    return {false, 0};
  }
  peer.last_logged = now;
  const Decision decision{true, peer.left_out};
  peer.left_out = 0;
  return decision;
}

// Forgets the addresses that are quiet with nothing left out and, when the
// table is still full, the one heard from longest ago. Runs only when an
// address is new and the table full, so a flood of new addresses costs one
// pass over the table for each of them at most.
void ClientEventThrottle::MakeRoom(Clock::time_point now) {
  if (peers_.size() < kMaxPeers) return;
  std::erase_if(peers_, [now](const auto& entry) {
    return entry.second.left_out == 0 && now - entry.second.last_event >= kForgetAfter;
  });
  if (peers_.size() < kMaxPeers) return;
  const auto oldest = std::min_element(peers_.begin(), peers_.end(), [](const auto& a, const auto& b) {
    return a.second.last_event < b.second.last_event;
  });
  peers_.erase(oldest);
}

std::string LeftOutNote(uint64_t left_out) {
  if (left_out == 0) return {};
  return " (" + common::CountOf(static_cast<int64_t>(left_out), "more event", "more events") +
         " from this address not logged)";
}

}  // namespace relay
