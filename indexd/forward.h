#pragma once

// The names of the index daemon's types, for headers that only pass them by reference or pointer.

namespace vumo::indexd {

class IndexDaemonClient;

} // namespace vumo::indexd
