#pragma once

// A text system with exact, font-free metrics for tests and benchmarks: every character is one
// glyph 0.6 × the font size wide, the ascent is 0.8 × the size and the descent 0.2 × the size, so
// that with the usual line height of 1.2 × the size every bound can be worked out by hand.

#include "gui/text/text_system.h"

namespace vumo::gui {

class FixedTextSystem final : public TextSystem {
public:
    static constexpr float advance_factor = 0.6f;
    static constexpr float ascent_factor = 0.8f;
    static constexpr float descent_factor = 0.2f;

    ShapedLine shape_line(std::string_view text, float font_size, std::span<TextRun const> runs) override;

    // How many lines were shaped: tests see what caching saves.
    size_t shaped_count() const { return m_shaped; }

private:
    size_t m_shaped = 0;
};

} // namespace vumo::gui
