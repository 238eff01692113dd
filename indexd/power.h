#pragma once

// Keeps the daemon in the background: execution-speed throttling (and no say over the timer
// resolution) and a low memory priority, so that reading a volume never crowds out what the user
// is doing. Each setting is tried on its own; a refusal is logged at info level and the daemon
// runs at normal weight.

namespace vumo::indexd {

void lower_process_weight();

} // namespace vumo::indexd
