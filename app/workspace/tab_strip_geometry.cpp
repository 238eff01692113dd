#include "app/workspace/tab_strip_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vumo::app {

namespace {

float scaled(float length, uint32_t ui_scale) { return length * static_cast<float>(ui_scale) / 100.0f; }

// Half a pixel of slack: a row that overflows by less fits.
constexpr float slack = 0.5f;

} // namespace

float pinned_tab_width(uint32_t ui_scale) { return scaled(132, ui_scale); }

float unpinned_tab_width(std::optional<float> kept_width, uint32_t ui_scale)
{
    if (kept_width && std::isfinite(*kept_width) && *kept_width > 0)
        return *kept_width;
    return scaled(200, ui_scale);
}

float least_tab_width(bool title_bar, uint32_t ui_scale) { return scaled(title_bar ? 56 : 160, ui_scale); }

TitleRowButtons title_row_buttons(float row_width, float end_width, uint32_t ui_scale)
{
    if (!(row_width > 0))
        return {};
    return { .new_tab = row_width >= end_width + scaled(128, ui_scale),
        .workspaces = row_width >= end_width + scaled(152, ui_scale) };
}

float strip_natural_width(size_t pinned, size_t unpinned, std::optional<float> kept_width, uint32_t ui_scale)
{
    float const gap = scaled(4, ui_scale);
    return gap + static_cast<float>(pinned) * (pinned_tab_width(ui_scale) + gap)
        + static_cast<float>(unpinned) * (unpinned_tab_width(kept_width, ui_scale) + gap);
}

std::optional<float> title_bar_strip_width(float row_width, float end_width, float natural_width, uint32_t ui_scale)
{
    if (!(row_width > 0))
        return std::nullopt;
    TitleRowButtons const buttons = title_row_buttons(row_width, end_width, ui_scale);
    // The caption buttons' area and the drag areas around the strip, then the optional buttons.
    float reserved = end_width + scaled(96, ui_scale);
    if (buttons.workspaces)
        reserved += scaled(24, ui_scale);
    if (buttons.new_tab)
        reserved += scaled(32, ui_scale);
    return std::min(natural_width, std::max(row_width - reserved, 0.0f));
}

StripScroll strip_scroll(float min_offset, float offset)
{
    StripScroll scroll;
    scroll.overflowing = min_offset < -slack;
    scroll.can_scroll_left = scroll.overflowing && offset < -slack;
    scroll.can_scroll_right = scroll.overflowing && offset > min_offset + slack;
    return scroll;
}

float offset_after_scroll_step(std::span<TabSpan const> tabs, float visible_left, float visible_width, float offset,
    float min_offset, bool towards_right)
{
    float const low = std::min(min_offset, 0.0f);
    float target = towards_right ? low : 0.0f;
    if (towards_right) {
        float const right_edge = visible_left + visible_width;
        for (TabSpan const& tab : tabs) {
            float const end = tab.left + tab.width;
            if (end + offset > right_edge + slack) {
                target = right_edge - end;
                break;
            }
        }
    } else {
        for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
            if (it->left + offset < visible_left - slack) {
                target = visible_left - it->left;
                break;
            }
        }
    }
    return std::clamp(target, low, 0.0f);
}

size_t pin_flip_position(size_t pinned_after, bool now_pinned)
{
    return now_pinned && pinned_after > 0 ? pinned_after - 1 : pinned_after;
}

std::optional<size_t> tab_for_number_key(std::string_view key, size_t count)
{
    if (key.starts_with('+'))
        key.remove_prefix(1);
    if (key.empty() || key.front() == '+' || key.front() == '-')
        return std::nullopt;
    unsigned number = 0;
    auto const [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error != std::errc() || end != key.data() + key.size() || number == 0 || number > 9)
        return std::nullopt;
    if (number == 9)
        return count == 0 ? 0 : count - 1;
    return number <= count ? number - 1 : count;
}

} // namespace vumo::app
