#include "ui/components/focusable.h"

#include "gui/element/interactivity.h"
#include "gui/window/window.h"
#include "platform/panic.h"
#include "ui/components/keyboard_scroll.h"
#include "ui/theme/colors.h"

#include <memory>
#include <utility>

namespace vumo::ui {

namespace {

struct KeptFocus {
    gui::FocusHandle handle;
};

class FocusableBox final : public gui::Element {
public:
    FocusableBox(gui::Div box, bool tab_stop, std::optional<gui::FocusHandle> tracked)
        : m_box(std::move(box))
        , m_tab_stop(tab_stop)
        , m_tracked(std::move(tracked))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override
    {
        gui::FocusHandle handle = m_tracked ? *m_tracked : kept_handle(window);
        handle.tab_stop(m_tab_stop).tab_index(0);
        std::move(m_box)
            .track_focus(handle)
            .tab_stop(m_tab_stop)
            .tab_index(0)
            .on_focused_layout(
                [](gui::Bounds bounds, gui::Window& window, gui::App&) { keep_focused_in_view(bounds, window); });
        return m_box.request_layout(window, app);
    }
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override
    {
        m_box.prepaint(bounds, window, app);
    }
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override { m_box.paint(bounds, window, app); }

private:
    gui::FocusHandle kept_handle(gui::Window& window)
    {
        auto const& id = m_box.interactivity().id;
        if (!id)
            vumo::panic("a focusable control was built without an id");
        return window.element_state<KeptFocus>(window.child_global_id(*id))->handle;
    }

    gui::Div m_box;
    bool m_tab_stop;
    std::optional<gui::FocusHandle> m_tracked;
};

} // namespace

gui::BoxShadow focus_ring_shadow() { return { .color = to_hsla(text_color()), .spread = 2, .inset = true }; }

gui::AnyElement focusable_box(gui::Div box, bool tab_stop, std::optional<gui::FocusHandle> tracked)
{
    return gui::AnyElement(FocusableBox(std::move(box), tab_stop, std::move(tracked)));
}

} // namespace vumo::ui
