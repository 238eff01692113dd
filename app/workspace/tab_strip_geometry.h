#pragma once

// The arithmetic of the horizontal tab strip and the title bar row around it: how wide each tab
// is drawn, how wide the strip may grow in the title bar, which of the row's buttons fit, whether
// the tabs overflow, and where one step of the scroll buttons lands. Lengths are logical pixels;
// the UI scale is a whole percentage. Pure: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vumo::app {

// A pinned tab's width, scaled.
float pinned_tab_width(uint32_t ui_scale);
// An unpinned tab's width: the width kept after a close while it is kept, else 200 scaled.
float unpinned_tab_width(std::optional<float> kept_width, uint32_t ui_scale);
// The narrowest a tab slot gives way to before the row scrolls: 56 scaled in the title bar, 160
// for an unpinned tab in a row of its own (a pinned one there keeps its width).
float least_tab_width(bool title_bar, uint32_t ui_scale);

// Which of the title bar row's optional buttons fit, decided from the widths the row and its
// right-hand group had at their last layout. Before the first layout (a row width of 0 or less)
// every button shows.
struct TitleRowButtons {
    bool new_tab = true;
    bool workspaces = true;
};
TitleRowButtons title_row_buttons(float row_width, float end_width, uint32_t ui_scale);

// What the tabs need side by side: 4 scaled, then each tab with a gap of 4 after it.
float strip_natural_width(size_t pinned, size_t unpinned, std::optional<float> kept_width, uint32_t ui_scale);

// The strip's width in the title bar: its natural width, at most what the row leaves once its
// buttons and caption areas have their room; none before the row's first layout.
std::optional<float> title_bar_strip_width(float row_width, float end_width, float natural_width, uint32_t ui_scale);

// Whether the row of tabs overflows and which ways it can still scroll, from its smallest allowed
// offset (the visible width less the content's, never positive) and its current offset. Half a
// pixel either way counts as fitting.
struct StripScroll {
    bool overflowing = false;
    bool can_scroll_left = false;
    bool can_scroll_right = false;

    friend bool operator==(StripScroll, StripScroll) = default;
};
StripScroll strip_scroll(float min_offset, float offset);

// A tab's extent along the row, unscrolled.
struct TabSpan {
    float left = 0;
    float width = 0;
};
// The offset after one step of a scroll button: towards the right, the first tab that ends past
// the visible right edge is brought to end on it; towards the left, the last tab that starts
// before the visible left edge is brought to start on it; with no such tab, the end (or the
// start) of the row. Always within [min_offset, 0].
float offset_after_scroll_step(std::span<TabSpan const> tabs, float visible_left, float visible_width, float offset,
    float min_offset, bool towards_right);

// Where tab `index` goes when it is pinned (or unpinned) with `pinned_after` tabs pinned in all
// once the flip is made: behind the last pinned tab, or first after them.
size_t pin_flip_position(size_t pinned_after, bool now_pinned);

// The tab a Ctrl+digit key names among `count` tabs: 1 to 8 name tabs 1 to 8 and 9 the last.
// None when the key is no such digit (the key goes on); a digit naming a tab that does not
// exist gives `count` (taken, but nothing changes).
std::optional<size_t> tab_for_number_key(std::string_view key, size_t count);

} // namespace vumo::app
