#pragma once

// The on/off toggle: a pill-shaped track whose round thumb sits left when off and right when on.
// It keeps no value: the owner builds it from the value it holds on every render and stores the
// new value when `on_change` reports a toggle. The render after a toggle slides the thumb and
// fades the colours.
//
//     Switch("autostart", settings.autostart).focusable(true).on_change(store_autostart)

#include "gui/element/div.h"
#include "gui/element/element.h"
#include "gui/element/element_id.h"
#include "gui/element/style.h"
#include "gui/element/styled.h"
#include "gui/forward.h"
#include "platform/shared_string.h"
#include "ui/theme/theme.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vumo::ui {

using ToggleListener = std::move_only_function<void(bool, gui::Window&, gui::App&)>;

class Switch : public gui::Styled<Switch> {
public:
    Switch(gui::ElementId id, bool on);

    // The accessible name; without one the surrounding context names the switch.
    Switch&& label(SharedString label);
    Switch&& on_change(ToggleListener listener);
    Switch&& disabled(bool on);
    Switch&& focusable(bool on);
    Switch&& active_descendant(bool on);

    gui::StyleRefinement& style_refinement() { return m_style; }
    gui::AnyElement into_element() &&;

private:
    friend gui::AnyElement render_switch(Switch s);

    gui::StyleRefinement m_style;
    gui::ElementId m_id;
    std::optional<SharedString> m_label;
    std::optional<ToggleListener> m_on_change;
    bool m_on = false;
    bool m_disabled = false;
    bool m_focusable = false;
    bool m_active_descendant = false;
};

gui::AnyElement render_switch(Switch s);

// The parts, for a toggle drawn without the component: the track without fill, its resting fill,
// the thumb without colour or margin, and the thumb's resting colour.
gui::Div switch_track(bool on, bool enabled);
Color switch_track_fill(bool on, bool enabled);
gui::Div switch_thumb();
Color switch_thumb_color(bool on, bool enabled);

// The switch toggled last on this thread, and the number of that toggle; a switch named here
// slides on its next render. No id empties the record (a settings page that shows another page).
struct SwitchToggle {
    gui::ElementId id;
    uint64_t number = 0;
};
void record_switch_toggle(std::optional<gui::ElementId> id, uint64_t number);
std::optional<SwitchToggle> const& last_toggled_switch();

} // namespace vumo::ui
