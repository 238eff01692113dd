#include "core/net/probe.h"

#include "core/service/request_threads.h"
#include "platform/channel.h"

#include <algorithm>

namespace vumo::core {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

ProbeSystem ProbeSystem::windows()
{
    return { [](std::string const& host) { return resolve_host(host); },
        [](SocketAddress const& address, std::chrono::milliseconds timeout) {
            return try_tcp_connect(address, timeout);
        } };
}

std::optional<ServerStatus> probe_network_location(std::string_view host)
{
    return probe_network_location(host, ProbeSystem::windows(), ProbeSettings {});
}

std::optional<ServerStatus> probe_network_location(
    std::string_view host, ProbeSystem const& system, ProbeSettings const& settings)
{
    auto [resolved_sender, resolved] = channel<Result<std::vector<IpAddress>>>();
    auto const wait_started = Clock::now();
    // A resolver may hang far longer than anyone waits: its thread is left to end on its own.
    auto started = start_request_thread(
        "net-resolve", [resolve = system.resolve, host = std::string(host), sender = std::move(resolved_sender)] {
            (void)sender.send(resolve(host));
        });
    if (!started)
        return std::nullopt;
    auto answer = resolved.recv_until(wait_started + settings.resolve_deadline);
    if (!answer)
        return std::nullopt;
    if (!*answer || answer->value().empty())
        return ServerStatus::NoSuchHost;

    auto const& addresses = answer->value();
    auto [connected_sender, connected] = channel<bool>();
    size_t attempts = 0;
    for (size_t i = 0; i < std::min(addresses.size(), settings.max_addresses); ++i) {
        for (uint16_t port : settings.ports) {
            SocketAddress const target { addresses[i], port };
            auto attempt = start_request_thread("net-probe",
                [connect = system.connect, target, timeout = settings.connect_timeout, sender = connected_sender] {
                    (void)sender.send(connect(target, timeout));
                });
            if (attempt)
                ++attempts;
        }
    }
    // Only the attempts' own senders may keep the channel open.
    connected_sender.close();

    auto const deadline = Clock::now() + settings.connect_timeout + settings.answer_grace;
    for (size_t answers = 0; answers < attempts; ++answers) {
        auto up = connected.recv_until(deadline);
        if (!up)
            break;
        if (*up)
            return ServerStatus::Up;
    }
    return ServerStatus::Down;
}

} // namespace vumo::core
