// A window on screen as a target of the system's drag and drop, and its drag distance.

#include "gui/platform/win32/dpi_win32.h"
#include "gui/platform/win32/native_window.h"
#include "platform/log.h"

namespace vumo::gui {

void NativeWindow::register_drag_and_drop()
{
    // The system's drag rectangle, in the window's logical pixels.
    m_window->set_drag_threshold({ static_cast<float>(system_metric(SM_CXDRAG, m_dpi)) / m_scale,
        static_cast<float>(system_metric(SM_CYDRAG, m_dpi)) / m_scale });

    auto registration = DropTargetRegistration::register_window(
        m_hwnd, [this](FileDropEvent const& event) { return m_window && m_window->dispatch_input(event); },
        [this](POINT point) {
            ScreenToClient(m_hwnd, &point);
            return logical(point.x, point.y);
        });
    if (!registration) {
        VUMO_LOG_WARN("vumo_gui::win32", "files cannot be dropped on the window: {}", registration.error());
        return;
    }
    m_drop_target = std::move(*registration);
}

} // namespace vumo::gui
