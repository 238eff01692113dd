#include "gui/text/fixed_text_system.h"

#include <algorithm>

namespace vumo::gui {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; stray continuation bytes count as
// one character each.
size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

ShapedLine FixedTextSystem::shape_line(std::string_view text, float font_size, std::span<TextRun const> runs)
{
    ++m_shaped;
    ShapedLine line;
    line.text = SharedString(text);
    line.font_size = font_size;
    line.ascent = ascent_factor * font_size;
    line.descent = descent_factor * font_size;
    line.styles.assign(runs.begin(), runs.end());

    float const advance = advance_factor * font_size;
    size_t run_index = 0;
    size_t run_end = runs.empty() ? text.size() : runs[0].len_bytes;
    ShapedRun current { {}, 0, {} };
    float x = 0;
    for (size_t byte = 0; byte < text.size();) {
        while (!runs.empty() && byte >= run_end && run_index + 1 < runs.size()) {
            if (!current.glyphs.empty())
                line.runs.push_back(std::move(current));
            current = { {}, static_cast<uint32_t>(++run_index), {} };
            run_end += runs[run_index].len_bytes;
        }
        size_t const length = std::min(sequence_length(static_cast<unsigned char>(text[byte])), text.size() - byte);
        uint32_t code = static_cast<unsigned char>(text[byte]);
        if (length > 1) {
            code &= 0xFFu >> (length + 1);
            for (size_t i = 1; i < length; ++i)
                code = (code << 6) | (static_cast<unsigned char>(text[byte + i]) & 0x3Fu);
        }
        current.glyphs.push_back({ code, x, advance, static_cast<uint32_t>(byte) });
        x += advance;
        byte += length;
    }
    if (!current.glyphs.empty())
        line.runs.push_back(std::move(current));
    line.width = x;
    return line;
}

} // namespace vumo::gui
