#pragma once

// The resident pipe: the named pipe through which a later start hands its request to the copy of
// the program that stays resident, and through which --quit asks that copy to end. The copy that
// creates the pipe's first instance is the resident one; a second creation of the first instance
// fails, which is what decides between two starts at the same moment.
//
// Clients (send_to_resident, quit_running_instance) do their pipe work on threads of their own
// and wait for them with a deadline, so a hung resident copy cannot hold a start for longer.

#include "app/start/instance_message.h"
#include "platform/channel.h"
#include "platform/error.h"
#include "platform/handle.h"

#include <chrono>
#include <stop_token>
#include <string>

namespace vumo::app {

// The pipe's name for this user in this session: \\.\pipe\vumo-<session>-<user SID>.
std::wstring instance_pipe_name();

// The first instance of a resident pipe, owned by whoever holds it; closing the handle releases
// the name when no client still holds it.
struct ResidentPipe {
    std::wstring name;
    // Held while the first instance lives (and released after it): Wine creates a second "first"
    // instance without complaint, so the name is also claimed by a kernel object that can exist
    // once only.
    UniqueKernelHandle claim;
    UniqueFile handle;
};

// Creates the first instance of `name`: duplex, message mode, remote clients rejected, unlimited
// instances, 4 KiB out and 128 KiB in. Fails when an instance of that name exists already.
Result<ResidentPipe> create_first_instance(std::wstring name);

// Whether a pipe of that name exists (an instance is listening or busy).
bool pipe_exists(std::wstring const& name);

// One exchange on the calling thread: connects (waiting up to a second at a time while the pipe is
// busy), writes `message` and reads the one-byte acknowledgement.
HandOffResult resident_client_exchange(std::wstring const& name, std::vector<uint8_t> const& message);

// Offers `request` to the resident copy of `name` on thread "vumo-instance-client" and waits for
// the outcome at most `limit`.
HandOffResult send_to_resident(std::wstring const& name, InstanceRequest const& request,
    std::chrono::milliseconds limit = std::chrono::seconds(9));

enum class QuitState : uint8_t { Gone, StillRunning, AnotherCopy };
struct QuitOutcome {
    QuitState state = QuitState::Gone;
    std::wstring other_executable; // for AnotherCopy: the resident copy's executable
};

// Asks the resident copy of `name` to end when it runs from `executable`, then watches the pipe
// every 100 ms until it is gone or `limit` has passed.
QuitOutcome quit_running_instance(std::wstring const& name, std::wstring const& executable, std::chrono::seconds limit);

// Serves the resident pipe until `stop` is requested: reads each request, acknowledges it and
// sends it on. A quit request is answered with `own_executable`, and sent on only when it names
// that executable. Body of thread "vumo-instance", which must be a vumo::Thread: its stop event
// wakes the waits.
void run_resident_pipe(
    ResidentPipe pipe, Sender<InstanceRequest> requests, std::wstring own_executable, std::stop_token stop);

} // namespace vumo::app
