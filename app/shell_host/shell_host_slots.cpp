#include "app/shell_host/shell_host_slots.h"

#include "platform/log.h"
#include "platform/thread.h"

#include <fmt/format.h>

#include <atomic>
#include <thread>

namespace vumo::app {

namespace {

// Nobody waits for these: a retirement sleeps for a minute and a release may wait on a host that
// does not answer.
void start_unwaited(std::string name, std::move_only_function<void()> body)
{
    if (auto started = spawn_loose(name, [body = std::move(body)](std::stop_token) mutable { body(); }); !started)
        VUMO_LOG_WARN("vumo_app::shell_host", "{}: {}", name, started.error());
}

} // namespace

uint64_t next_shell_host_id()
{
    static std::atomic<uint64_t> next { 1 };
    return next.fetch_add(1);
}

ShellHostSlot& shell_host_slot()
{
    static ShellHostSlot* slot = new ShellHostSlot;
    return *slot;
}

ShellHostSlot& spare_host_slot()
{
    static ShellHostSlot* slot = new ShellHostSlot;
    return *slot;
}

Result<std::string> encode_host_request(HostRequest const& request)
{
    auto const& release = std::get<ReleaseMenu>(request);
    return fmt::format(R"({{"Release":{{"session":{}}}}})", release.session);
}

void put_spare_host(ShellHost host)
{
    uint64_t const id = host.id;
    {
        std::optional<ShellHost> dropped;
        std::lock_guard lock(spare_host_slot().mutex);
        dropped = std::exchange(spare_host_slot().host, std::move(host));
    }
    start_unwaited("shell-host-retire",
        [id] { retire_spare_host(id, [] { std::this_thread::sleep_for(std::chrono::seconds(60)); }); });
}

void retire_spare_host(uint64_t id, std::function<void()> const& wait)
{
    wait();
    auto& slot = spare_host_slot();
    std::lock_guard lock(slot.mutex);
    if (slot.host && slot.host->id == id)
        slot.host.reset();
}

void send_to_menu_host(HostRequest const& request, uint64_t host_id)
{
    auto line = encode_host_request(request);
    if (!line)
        return;
    line->push_back('\n');
    for (ShellHostSlot* slot : { &shell_host_slot(), &spare_host_slot() }) {
        std::lock_guard lock(slot->mutex);
        if (slot->host && slot->host->id == host_id) {
            slot->host->requests.send(std::move(*line));
            return;
        }
    }
}

void release_shell_menu(uint64_t token)
{
    if (token < (uint64_t { 1 } << 32))
        return;
    uint64_t const host = token >> 32;
    uint64_t const session = token & 0xFFFFFFFF;
    start_unwaited("shell-host-release", [host, session] { send_to_menu_host(ReleaseMenu { session }, host); });
}

} // namespace vumo::app
