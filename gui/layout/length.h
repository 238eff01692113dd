#pragma once

// Lengths of styles: logical pixels, rems (multiples of the window's root text size), percentages
// of the containing box, or automatic. Rems are turned into pixels before layout, so the layout
// engine sees pixels, percentages and automatic only.

#include <optional>

namespace vumo::gui {

struct Length {
    enum class Unit : unsigned char {
        Auto,
        Px,
        Rems,
        Percent, // value in percent: 50 is half
    };

    Unit unit = Unit::Auto;
    float value = 0;

    bool is_auto() const { return unit == Unit::Auto; }

    // Pixels for rems, using the given root text size; other units stay as they are.
    Length in_pixels(float rem_size) const
    {
        return unit == Unit::Rems ? Length { Unit::Px, value * rem_size } : *this;
    }

    // The length against `base` (the containing box's size on the matching axis): nullopt for
    // automatic, and for a percentage of an unknown base.
    std::optional<float> resolve(std::optional<float> base) const
    {
        switch (unit) {
        case Unit::Px:
            return value;
        case Unit::Percent:
            if (base)
                return *base * value / 100;
            return std::nullopt;
        case Unit::Rems: // already converted before layout; taken as pixels if one slips through
            return value;
        case Unit::Auto:
            break;
        }
        return std::nullopt;
    }

    // For paddings, margins and insets, where automatic and an unknown base both count as zero.
    float resolve_or_zero(std::optional<float> base) const { return resolve(base).value_or(0.0f); }

    friend bool operator==(Length, Length) = default;
};

constexpr Length px(float value) { return { Length::Unit::Px, value }; }
constexpr Length rems(float value) { return { Length::Unit::Rems, value }; }
constexpr Length percent(float value) { return { Length::Unit::Percent, value }; }
constexpr Length automatic() { return { Length::Unit::Auto, 0 }; }

} // namespace vumo::gui
