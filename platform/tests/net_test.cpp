#include "platform/windows/net.h"

#include "platform/testing/tcp_listener.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vumo;
using namespace std::chrono_literals;
using test::TcpListener;

namespace {

SocketAddress loopback(uint16_t port) { return { IpAddress::v4(127, 0, 0, 1), port }; }

} // namespace

TEST(ResolveHost, GivesAddressesOfBothFamiliesAndTheResolversCode)
{
    auto v4 = resolve_host("127.0.0.1");
    ASSERT_TRUE(v4) << v4.error().to_string();
    ASSERT_EQ(v4->size(), 1u);
    EXPECT_EQ((*v4)[0], IpAddress::v4(127, 0, 0, 1));
    EXPECT_EQ((*v4)[0].to_string(), "127.0.0.1");

    auto v6 = resolve_host("::1");
    ASSERT_TRUE(v6) << v6.error().to_string();
    ASSERT_EQ(v6->size(), 1u);
    EXPECT_EQ((*v6)[0].family, IpAddress::Family::V6);
    EXPECT_EQ((*v6)[0].to_string(), "::1");

    // A name under a reserved top-level domain never resolves.
    auto missing = resolve_host("no-such-host.invalid");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Os);
    EXPECT_NE(missing.error().code(), 0);
}

TEST(TryTcpConnect, TellsAcceptingFromRefusingAndSilentEndpoints)
{
    TcpListener accepting(TcpListener::Behaviour::Accepting);
    TcpListener refusing(TcpListener::Behaviour::Refusing);
    TcpListener silent(TcpListener::Behaviour::Silent);
    ASSERT_NE(accepting.port(), 0);
    ASSERT_NE(refusing.port(), 0);
    ASSERT_NE(silent.port(), 0);

    EXPECT_TRUE(try_tcp_connect(loopback(accepting.port()), 1500ms));

    // A refusal comes back at once, not after the time-out (by far, on a busy machine too).
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(try_tcp_connect(loopback(refusing.port()), 30s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(try_tcp_connect(loopback(silent.port()), 500ms));
    auto const waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 450ms);
    EXPECT_LT(waited, 10s);
}
