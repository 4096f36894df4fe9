#pragma once
// How the relay and the viewer read a TCP port and a host address from a
// settings value. Qt-free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace relay_link {

// A port to connect to or listen on: digits only, 1 to 65535, with blanks
// (and other control characters) around them allowed. Anything else, "0",
// a sign or a blank inside included, is nullopt. (The relay's own reading of
// "0" as "any free port" is the relay's, on top of this.)
std::optional<uint16_t> ParsePortNumber(std::string_view text);

// A host name or an address, IPv4 or IPv6: blanks around it taken off and,
// for IPv6, square brackets around it too ("[::1]" is "::1"). nullopt for an
// empty text or one holding anything but letters, digits and ". - _ : %"
// (the last for an IPv6 zone, "fe80::1%eth0"), or with a single colon (a
// host with a port, "gps.local:2947"). Whether such a host exists is for the
// connection to find out.
std::optional<std::string> ParseHostAddress(std::string_view text);

}  // namespace relay_link
