#include "core/net/probe.h"

#include "platform/testing/tcp_listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;
using test::TcpListener;

namespace {

using Clock = std::chrono::steady_clock;

// A gate the fakes wait at, opened by the test (and always on the way out).
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_changed;
    bool opened = false;
    void open()
    {
        std::lock_guard lock(mutex);
        opened = true;
        opened_changed.notify_all();
    }
    bool wait_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return opened_changed.wait_for(lock, timeout, [&] { return opened; });
    }
};

struct FakeNetwork {
    std::vector<IpAddress> addresses;
    std::optional<uint32_t> resolve_error;
    std::map<uint16_t, bool> open_ports; // port -> answers at once (true: open)
    std::shared_ptr<Gate> resolver_gate; // the resolver hangs until it opens
    std::mutex mutex;
    std::vector<SocketAddress> attempts;

    ProbeSystem system(std::shared_ptr<FakeNetwork> const& self)
    {
        return { [self](std::string const&) -> Result<std::vector<IpAddress>> {
                    if (self->resolver_gate)
                        self->resolver_gate->wait_for(10s);
                    if (self->resolve_error)
                        return Error::from_win32(*self->resolve_error, "GetAddrInfoW");
                    return self->addresses;
                },
            [self](SocketAddress const& address, std::chrono::milliseconds timeout) {
                {
                    std::lock_guard lock(self->mutex);
                    self->attempts.push_back(address);
                }
                auto const found = self->open_ports.find(address.port);
                if (found != self->open_ports.end())
                    return found->second;
                // Dropped packets: nothing comes back before the time-out.
                std::this_thread::sleep_for(timeout);
                return false;
            } };
    }
};

ProbeSettings fast_settings()
{
    ProbeSettings settings;
    settings.resolve_deadline = 300ms;
    settings.connect_timeout = 300ms;
    settings.answer_grace = 100ms;
    return settings;
}

// For answers that come at once: the deadlines only bound what hangs, and a loaded machine may
// start the resolver's or a probe's thread well after the short ones would have run out.
ProbeSettings patient_settings()
{
    ProbeSettings settings;
    settings.resolve_deadline = 30s;
    settings.connect_timeout = 30s;
    settings.answer_grace = 100ms;
    return settings;
}

IpAddress v4(uint8_t last) { return IpAddress::v4(10, 0, 0, last); }

} // namespace

TEST(ProbeNetworkLocation, ReportsWhatTheServerAnswered)
{
    struct {
        char const* name;
        std::vector<IpAddress> addresses;
        std::optional<uint32_t> resolve_error;
        std::map<uint16_t, bool> ports;
        std::optional<ServerStatus> status;
        bool a_port_is_silent = false;
    } const cases[] = {
        { "name does not resolve", {}, 11001, {}, ServerStatus::NoSuchHost },
        { "name resolves to nothing", {}, std::nullopt, {}, ServerStatus::NoSuchHost },
        { "smb open", { v4(1) }, std::nullopt, { { 445, true }, { 139, false } }, ServerStatus::Up },
        { "netbios only", { v4(1) }, std::nullopt, { { 445, false }, { 139, true } }, ServerStatus::Up },
        { "second address answers", { v4(1), v4(2) }, std::nullopt, { { 445, false } }, ServerStatus::Down, true },
        { "everything refused", { v4(1), v4(2) }, std::nullopt, { { 445, false }, { 139, false } },
            ServerStatus::Down },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto network = std::make_shared<FakeNetwork>();
        network->addresses = c.addresses;
        network->resolve_error = c.resolve_error;
        network->open_ports = c.ports;
        auto settings = patient_settings();
        // Silence is awaited for the connection time-out: a short one, as Down is the answer
        // whenever it runs out.
        if (c.a_port_is_silent)
            settings.connect_timeout = fast_settings().connect_timeout;
        EXPECT_EQ(probe_network_location("server", network->system(network), settings), c.status);
    }
}

TEST(ProbeNetworkLocation, AllRefusalsAnswerAtOnceAndSilenceAtTheDeadline)
{
    // "At once" is measured against a long time-out, so a busy machine cannot make it look late.
    auto patient = patient_settings();
    patient.connect_timeout = 3s;
    auto refusing = std::make_shared<FakeNetwork>();
    refusing->addresses = { v4(1) };
    refusing->open_ports = { { 445, false }, { 139, false } };
    auto start = Clock::now();
    EXPECT_EQ(probe_network_location("server", refusing->system(refusing), patient), ServerStatus::Down);
    EXPECT_LT(Clock::now() - start, patient.connect_timeout);

    auto settings = patient_settings();
    settings.connect_timeout = fast_settings().connect_timeout;

    auto silent = std::make_shared<FakeNetwork>();
    silent->addresses = { v4(1) };
    start = Clock::now();
    EXPECT_EQ(probe_network_location("server", silent->system(silent), settings), ServerStatus::Down);
    auto const waited = Clock::now() - start;
    EXPECT_GE(waited, settings.connect_timeout);
    EXPECT_LT(waited, settings.connect_timeout + settings.answer_grace + 2500ms);
}

TEST(ProbeNetworkLocation, AHangingResolverGivesNothingAfterTheDeadline)
{
    auto network = std::make_shared<FakeNetwork>();
    network->addresses = { v4(1) };
    network->open_ports = { { 445, true } };
    network->resolver_gate = std::make_shared<Gate>();
    auto const settings = fast_settings();
    auto const start = Clock::now();
    EXPECT_EQ(probe_network_location("server", network->system(network), settings), std::nullopt);
    auto const waited = Clock::now() - start;
    EXPECT_GE(waited, settings.resolve_deadline);
    EXPECT_LT(waited, settings.resolve_deadline + 3s); // far less than the resolver's 10 s
    // Its late answer goes nowhere, and nothing was probed.
    network->resolver_gate->open();
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(network->mutex);
    EXPECT_TRUE(network->attempts.empty());
}

TEST(ProbeNetworkLocation, ProbesTheFirstFourAddressesOnBothPortsInEitherFamily)
{
    auto network = std::make_shared<FakeNetwork>();
    IpAddress v6 { IpAddress::Family::V6, { 0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 } };
    network->addresses = { v6, v4(2), v4(3), v4(4), v4(5), v4(6) };
    network->open_ports = { { 445, false }, { 139, false } };
    EXPECT_EQ(probe_network_location("server", network->system(network), patient_settings()), ServerStatus::Down);

    std::lock_guard lock(network->mutex);
    ASSERT_EQ(network->attempts.size(), 8u);
    std::vector<SocketAddress> expected;
    for (auto const& address : { v6, v4(2), v4(3), v4(4) })
        for (uint16_t port : { 445, 139 })
            expected.push_back({ address, port });
    std::ranges::sort(network->attempts, {}, [](SocketAddress const& a) { return std::pair(a.ip.bytes, a.port); });
    std::ranges::sort(expected, {}, [](SocketAddress const& a) { return std::pair(a.ip.bytes, a.port); });
    EXPECT_EQ(network->attempts, expected);
}

TEST(ProbeNetworkLocation, AsksRealListenersOnThisMachine)
{
    TcpListener accepting(TcpListener::Behaviour::Accepting);
    TcpListener refusing(TcpListener::Behaviour::Refusing);
    TcpListener silent(TcpListener::Behaviour::Silent);
    ASSERT_NE(accepting.port(), 0);
    ASSERT_NE(refusing.port(), 0);
    ASSERT_NE(silent.port(), 0);
    auto settings = patient_settings();
    auto const system = ProbeSystem::windows();

    settings.ports = { refusing.port(), accepting.port() };
    EXPECT_EQ(probe_network_location("127.0.0.1", system, settings), ServerStatus::Up);

    settings.ports = { refusing.port() };
    auto patient = settings;
    patient.connect_timeout = 3s;
    auto const start = Clock::now();
    EXPECT_EQ(probe_network_location("127.0.0.1", system, patient), ServerStatus::Down);
    EXPECT_LT(Clock::now() - start, patient.connect_timeout);

    settings.ports = { silent.port(), refusing.port() };
    settings.connect_timeout = fast_settings().connect_timeout;
    EXPECT_EQ(probe_network_location("127.0.0.1", system, settings), ServerStatus::Down);

    // The system's resolver answers a name under .invalid with no host, however long it takes.
    EXPECT_EQ(probe_network_location("no-such-host.invalid", system, settings), ServerStatus::NoSuchHost);
}
