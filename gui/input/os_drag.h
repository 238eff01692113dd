#pragma once

// Dragging files out of the program with the system's drag and drop, to other programs or to the
// program's own windows. A view starts it from a foreground task when a drag of its items leaves
// the window or is meant for other programs:
//
//     app.spawn([paths](AsyncApp cx) -> Task<void> {
//         auto drag = drag_files_out(cx, { paths });
//         auto effect = co_await drag;    // what the drop did: Copy, Move, Link, or None
//     }).detach();
//
// The system's drag runs a loop of its own until the button is released; the platform starts it
// outside the current update, and the App's work and drawing go on while it runs.

#include "gui/app/app.h"
#include "gui/exec/task.h"
#include "gui/input/drag.h"
#include "platform/error.h"

#include <functional>
#include <string>
#include <vector>

namespace vumo::gui {

struct OsDragRequest {
    std::vector<std::string> paths;
    // What the program lets the target do with the files.
    DropEffects allowed { true, true, true };
};

// The platform's side: a platform with drag and drop gives one (Platform::drag_source()).
class OsDragSource {
public:
    virtual ~OsDragSource() = default;
    // Starts the drag soon, outside the current update, while the left button is held; `done`
    // gets what the drop did: None when the drag was cancelled, dropped where nothing took it,
    // or could not start because the button was no longer held.
    virtual void start(OsDragRequest request, std::move_only_function<void(Result<DropEffect>)> done) = 0;
};

// Drags the files out and gives what the drop did; an error on a platform without drag and drop.
Task<Result<DropEffect>> drag_files_out(AsyncApp cx, OsDragRequest request);

} // namespace vumo::gui
