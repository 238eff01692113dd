#pragma once

// The application's records of its shell host processes, as far as the menu release and the
// retiring of the warm spare need them: the host in use and the warm spare, each in a
// process-wide slot under its own lock, each with its id (from a counter that starts at 1) and the
// channel whose lines a writer thread passes to the host's standard input. The shell host itself
// (starting, serving menus, its replies) is not built yet: nothing puts a host in a slot so far.
//
// Threads: any; "shell-host-retire" and "shell-host-release" run the two operations below.

#include "platform/channel.h"
#include "platform/error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace vumo::app {

struct ShellHost {
    uint64_t id = 0;
    Sender<std::string> requests; // lines for the host's standard input, in order
};

// A fresh host id: 1, 2, 3 ... for the life of the process.
uint64_t next_shell_host_id();

struct ShellHostSlot {
    std::mutex mutex;
    std::optional<ShellHost> host;
};

ShellHostSlot& shell_host_slot();
ShellHostSlot& spare_host_slot();

// The requests to a shell host that this side sends on its own.
struct ReleaseMenu {
    uint64_t session = 0;
};
using HostRequest = std::variant<ReleaseMenu>;

// One compact JSON document without a line feed: {"Release":{"session":7}}.
Result<std::string> encode_host_request(HostRequest const& request);

// Puts a new spare in its slot (the one before is dropped) and starts "shell-host-retire" for it.
void put_spare_host(ShellHost host);

// After `wait`, ends the spare of this id if it is still the spare: taken into use or replaced,
// it is left alone.
void retire_spare_host(uint64_t id, std::function<void()> const& wait);

// Sends the request to the host of this id, the host in use first, then the spare; to no one
// when neither is that host any more.
void send_to_menu_host(HostRequest const& request, uint64_t host_id);

// The platform's release of a shell menu by its token: below 2^32 a menu of this process (nothing
// to send); above, the host's id in the upper half and the menu's session in the lower half.
void release_shell_menu(uint64_t token);

} // namespace vumo::app
