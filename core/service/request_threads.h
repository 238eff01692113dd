#pragma once

// The threads that work for one listing request ("list-12", "probe-12", "watch-12"). Nobody
// waits for them: a stale one finishes the call it is in (which may be a slow network call) and
// ends on its own. They are owned by one process-wide set that joins those that have ended
// whenever a new one starts; the set is never torn down, so that ending the process never waits
// on a thread stuck in the network.

#include "platform/error.h"

#include <functional>
#include <string>

namespace vumo::core {

Result<void> start_request_thread(std::string name, std::move_only_function<void()> body);

// How many request threads are running or not yet joined: for tests.
size_t request_thread_count();

} // namespace vumo::core
