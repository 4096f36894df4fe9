/*
 * Tables of accepted and refused texts for the port and address readers, where an empty optional
 * means refusal.
 */
#include "common/relay_link/port_address.h"

#include <gtest/gtest.h>

namespace relay_link {
namespace {

TEST(PortAddressTest, PortIsAWholeNumberFrom1To65535) {
  struct PortCase {
    const char* text;
    std::optional<uint16_t> port;
  };
  // 65535 and 65536 sit on either side of the upper limit, and "02947" shows that leading zeros
  // are dropped rather than refused or read as octal.
  const PortCase cases[] = {
      {"2947", 2947},  {" 2948\t", 2948}, {"1", 1},      {"65535", 65535}, {"02947", 2947},
      {"0", {}},       {"65536", {}},     {"-1", {}},    {"+80", {}},      {"", {}},
      {"  ", {}},      {"29 47", {}},     {"2947x", {}}, {"0x10", {}},     {"99999999999", {}},
      {"http", {}},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePortNumber(c.text), c.port);
  }
}

TEST(PortAddressTest, AddressIsAHostNameOrAnAddress) {
  struct AddressCase {
    const char* text;
    std::optional<std::string> address;
  };
  const AddressCase cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {" gps-laptop.local\t", "gps-laptop.local"},
      {"::1", "::1"},
      {"[::1]", "::1"},
      {"fe80::1%eth0", "fe80::1%eth0"},
      {"my_host", "my_host"},
      {"", {}},
      {"   ", {}},
      {"[]", {}},
      {"gps laptop", {}},
      {"127.0.0.1:2947", {}},  // the port has a key of its own
      {"gps.local:2947", {}},
      {"http://gps", {}},
      {"host;rm", {}},
      {"\xE9t\xE9", {}},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHostAddress(c.text), c.address);
  }
}

}  // namespace
}  // namespace relay_link
