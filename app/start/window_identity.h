#pragma once

// A window that goes away takes its taskbar identity with it, so that no pinned button or jump
// list keeps pointing at a window that no longer exists.

namespace vumo::app {

// Watches the windows of the calling thread (the UI thread): each one being destroyed loses the
// identity this process gave it. False, with a warning logged, when Windows refuses the hook.
bool clear_identity_when_windows_end();

} // namespace vumo::app
