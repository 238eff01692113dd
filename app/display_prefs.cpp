#include "app/display_prefs.h"

#include "ui/motion/motion.h"
#include "ui/overlay_scrollbar.h"

#include <atomic>

namespace vumo::app {

namespace {

std::atomic<bool> g_motion_enabled { true };
std::atomic<bool> g_scrollbars_always_visible { true };

} // namespace

bool motion_enabled() { return g_motion_enabled.load(std::memory_order_relaxed); }

bool scrollbars_always_visible() { return g_scrollbars_always_visible.load(std::memory_order_relaxed); }

void set_display_prefs(DisplayPrefs prefs)
{
    g_motion_enabled.store(prefs.motion_enabled, std::memory_order_relaxed);
    // The UI components check the same preference for the motion they run themselves.
    ui::set_animations_enabled(prefs.motion_enabled);
    g_scrollbars_always_visible.store(prefs.scrollbars_always_visible, std::memory_order_relaxed);
    ui::set_always_show_scrollbars(prefs.scrollbars_always_visible);
}

DisplayPrefs display_prefs_from(DisplayFacts const& facts)
{
    DisplayPrefs prefs;
    prefs.motion_enabled = facts.client_area_animation.value_or(true);
    if (facts.windows_build && *facts.windows_build < 22000)
        prefs.scrollbars_always_visible = true;
    else
        prefs.scrollbars_always_visible = facts.dynamic_scrollbars == 0u;
    return prefs;
}

} // namespace vumo::app
