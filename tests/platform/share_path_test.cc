// Which servers a share path may name: a host name or address with an optional port, nothing that
// would name another share, another protocol or a device namespace.

#include "platform/share_path.h"

#include <gtest/gtest.h>

#include <string>

namespace brimvale {
namespace {

TEST(ServerNameTest, HostNamesAndAddressesWithAPortOnly) {
  struct Case {
    const char* server;
    bool accepted;
  };
  const Case cases[] = {
      {"orvhost", true},
      {"ORV-HOST_2.corp.example", true},
      {"192.168.10.20", true},
      {"127.0.0.1:4455", true},
      {"[::1]", true},
      {"[fe80::1]:445", true},
      {"", false},
      {".", false},
      {"?", false},
      {"host\\C$", false},
      {"host@SSL@443", false},
      {"host:0", false},
      {"host:65536", false},
      {"host:", false},
      {"host.", false},
      {".host", false},
      {"a..b", false},
      {"host name", false},
      {"[::1", false},
      {"[zz::1]", false},
      {"[::1]x", false},
      {"h\xE9st", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsServerName(c.server), c.accepted) << c.server;
    // In a path, a backslash ends the server's name: that case is the configuration's to refuse.
    if (std::string(c.server).find('\\') != std::string::npos) continue;
    EXPECT_EQ(ParseSharePath("\\\\" + std::string(c.server) + "\\KELDLNK\\D1").has_value(),
              c.accepted)
        << c.server;
  }
  EXPECT_TRUE(IsServerName(std::string(253, 'a')));
  EXPECT_FALSE(IsServerName(std::string(254, 'a')));
}

}  // namespace
}  // namespace brimvale
