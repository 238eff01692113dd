#include "gui/element/deferred.h"

#include "gui/window/window.h"

namespace vumo::gui {

LayoutId Deferred::request_layout(Window& window, App& app) { return m_child.request_layout(window, app); }

void Deferred::prepaint(Bounds, Window& window, App&) { m_entry = window.defer_draw(m_child, m_priority); }

void Deferred::paint(Bounds, Window& window, App&) { window.place_deferred(m_entry); }

} // namespace vumo::gui
