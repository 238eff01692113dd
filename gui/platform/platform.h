#pragma once

// What the App needs from the system it runs on: a clock, somewhere to run background work, and
// a UI loop it can wake from any thread and stop. The Win32 platform drives its message loop with
// these; the test platform drives the same loop by hand (gui/test/test_platform.h). A platform with
// a screen also opens windows (gui/platform/win32/win32_platform.h).

#include "gui/app/render_tracker.h"
#include "gui/exec/background.h"
#include "gui/exec/clock.h"
#include "gui/forward.h"
#include "gui/popup/monitors.h"
#include "gui/window/root_builder.h"
#include "platform/error.h"

#include <optional>
#include <vector>

namespace vumo::gui {

// What the UI loop runs between messages; the App is one.
class LoopHandler {
public:
    virtual ~LoopHandler() = default;
    // Runs posted work, due timers and ready tasks until none is left; false when there was none.
    virtual bool run_pending() = 0;
    // The latest moment the loop must wake by itself (the next timer); none when only input or
    // posted work can give it something to do.
    virtual std::optional<Instant> next_deadline() const = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual Clock& clock() = 0;
    virtual BackgroundExecutor& background_executor() = 0;

    // Thread-safe: makes the UI loop call run_pending soon. Cheap when it is awake already.
    virtual void wake() = 0;
    // Runs the UI loop on the calling thread until quit() is called.
    virtual void run(LoopHandler& handler) = 0;
    virtual void quit() = 0;

    // A window on screen, drawn by `root`; platforms without a screen have none.
    virtual Result<WindowId> open_window(App& app, WindowOptions const& options, RootBuilder root);
    // Closes every window: the App calls this first when it goes, while all the state windows
    // refer to still lives.
    virtual void close_windows() { }
    // An open window by its id; none once it is closed (or on platforms without a screen).
    virtual Window* find_window(WindowId) { return nullptr; }
    // The windows open now, popups among them, oldest first; none where there is no screen.
    virtual std::vector<WindowId> windows() const { return {}; }
    // The display monitors, read afresh on each call; none where there is no screen.
    virtual std::vector<MonitorInfo> monitors() { return {}; }
    // Drags of files out of the program by the system's drag and drop (gui/input/os_drag.h); none
    // where the platform has none.
    virtual OsDragSource* drag_source() { return nullptr; }
    // The clipboard's text (gui/platform/clipboard.h); none where the platform has no clipboard.
    virtual Clipboard* clipboard() { return nullptr; }
};

} // namespace vumo::gui
