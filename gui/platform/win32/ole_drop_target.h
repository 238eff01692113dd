#pragma once

// A window as a target of the system's drag and drop: files dragged over it from any program
// become FileDropEvent input. Only drags that carry files (CF_HDROP) are taken; the effect of a
// drop follows the keys held and what the source allows (choose_drop_effect), and is none where
// no element under the pointer takes files.
//
// Registering starts OLE on the thread (it must be a single-threaded apartment, as a UI thread's
// is) and ends it again with the registration.

#include "gui/input/drag.h"
#include "platform/com_ptr.h"
#include "platform/error.h"

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <memory>

namespace vumo::gui {

class DropTargetRegistration {
public:
    // Gives the event to the window; true when an element there takes the files.
    using Deliver = std::move_only_function<bool(FileDropEvent const&)>;
    // A point on the screen in the window's logical pixels.
    using ToClient = std::move_only_function<Point(POINT)>;

    static Result<std::unique_ptr<DropTargetRegistration>> register_window(
        HWND hwnd, Deliver deliver, ToClient to_client);
    DropTargetRegistration(DropTargetRegistration const&) = delete;
    DropTargetRegistration& operator=(DropTargetRegistration const&) = delete;
    // Revokes the registration; the window must still exist.
    ~DropTargetRegistration();

private:
    explicit DropTargetRegistration(HWND hwnd);

    // First in, last out: OLE stays until the window's registration is revoked.
    OleSession m_ole;
    HWND m_hwnd;
    bool m_registered = false;
};

// The target itself, for tests that drive it without the system's drag loop: DragEnter, DragOver,
// DragLeave and Drop as the system calls them.
IDropTarget* make_drop_target(DropTargetRegistration::Deliver deliver, DropTargetRegistration::ToClient to_client);

} // namespace vumo::gui
