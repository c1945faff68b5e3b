// A room server's address as a player writes it: what it means, written out
// whole, and what is refused, with the reason.
#include "platform/link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins the defaults for parts left out: with no scheme the address reads as ws, a missing port
// becomes 80 for ws and 443 for wss, and a missing path or a bare "/" becomes "/play".
TEST(LinkAddress, ReadsWhatPlayersWrite) {
    struct Case {
        const char* text;
        bool tls;
        const char* host;
        int port;
        const char* path;
        const char* whole;
    } cases[] = {
        {"ws://127.0.0.1:8080", false, "127.0.0.1", 8080, "/play", "ws://127.0.0.1:8080/play"},
        {"wss://example.org", true, "example.org", 443, "/play", "wss://example.org:443/play"},
        {"ws://example.org/", false, "example.org", 80, "/play", "ws://example.org:80/play"},
        {"example.org:9000", false, "example.org", 9000, "/play", "ws://example.org:9000/play"},
        {"wss://[::1]:8443/games/play", true, "::1", 8443, "/games/play", "wss://[::1]:8443/games/play"},
        {"ws://[::1]", false, "::1", 80, "/play", "ws://[::1]:80/play"},
    };
    for (const Case& c : cases) {
        platform::LinkAddress a;
        std::string why;
        // Ends the test at the first address refused, since the fields checked below mean
        // something only after a successful read.
        ASSERT_TRUE(platform::read_link_address(c.text, &a, &why)) << c.text << ": " << why;
        EXPECT_EQ(a.tls, c.tls) << c.text;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
        EXPECT_EQ(a.path, c.path) << c.text;
        EXPECT_EQ(platform::link_address_text(a), c.whole);
    }
}

TEST(LinkAddress, RefusesWhatIsNoneSayingWhy) {
    struct Case {
        const char* text;
        // Compared as the whole message, so rewording a reason in the reader means changing it
        // here too.
        const char* why;
    } cases[] = {
        {"", "the server's address has no host"},
        {"ws://", "the server's address has no host"},
        {"http://example.org", "the server's address starts with ws:// or wss://"},
        {"ws://exa mple.org", "the server's host is not a name or address"},
        {"ws://example.org:", "the server's port is a number from 1 to 65535"},
        {"ws://example.org:65536", "the server's port is a number from 1 to 65535"},
        {"ws://example.org:80x", "the server's port is a number from 1 to 65535"},
        {"ws://[::1", "the server's IPv6 address has no closing ]"},
        {"ws://[::1]x", "the server's address has something after its ]"},
        {"ws://[zz]:80", "the server's IPv6 address is not one"},
        {"ws://example.org/a b", "the server's address has a space or a character that is not plain ASCII"},
    };
    for (const Case& c : cases) {
        platform::LinkAddress a;
        // Fresh for each case, so a reason left by the previous address cannot satisfy the check.
        std::string why;
        // Unlike an ASSERT, a failure here lets the remaining addresses run.
        EXPECT_FALSE(platform::read_link_address(c.text, &a, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

}  // namespace
