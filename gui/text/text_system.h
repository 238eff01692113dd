#pragma once

// Shaping one line of text. The text system turns UTF-8 text and its styled runs into glyphs
// with positions; the framework measures, truncates and paints with what it returns. Windows has
// a DirectWrite text system; tests use FixedTextSystem, whose exact metrics make bounds easy to
// work out by hand.

#include "gui/element/color.h"
#include "platform/shared_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::gui {

enum class FontWeight : uint16_t {
    Thin = 100,
    ExtraLight = 200,
    Light = 300,
    Normal = 400,
    Medium = 500,
    Semibold = 600,
    Bold = 700,
    ExtraBold = 800,
    Black = 900,
};

// An OpenType feature switched on or off, such as "tnum" (figures of equal width).
struct FontFeature {
    std::array<char, 4> tag {};
    uint32_t value = 1;

    static FontFeature on(std::string_view tag);
    friend bool operator==(FontFeature const&, FontFeature const&) = default;
};

struct FontSpec {
    // Empty: the system's UI font.
    SharedString family;
    FontWeight weight = FontWeight::Normal;
    bool italic = false;
    std::vector<FontFeature> features;

    friend bool operator==(FontSpec const&, FontSpec const&) = default;
};

// The style of `len_bytes` bytes of text; the runs of a line follow each other and cover it.
struct TextRun {
    uint32_t len_bytes = 0;
    FontSpec font;
    Hsla color;
    bool underline = false;
    bool strikethrough = false;
    std::optional<Hsla> background;

    friend bool operator==(TextRun const&, TextRun const&) = default;
};

// A font face the text system resolved, by its own numbering.
struct FontId {
    uint32_t value = 0;
    friend bool operator==(FontId, FontId) = default;
};

struct ShapedGlyph {
    uint32_t glyph = 0; // the face's glyph index
    float x = 0; // from the start of the line
    float advance = 0;
    uint32_t byte = 0; // where the glyph's cluster begins in the line's text
};

// Glyphs of one face and one text run, in logical order.
struct ShapedRun {
    FontId font;
    uint32_t run_index = 0; // into the runs the line was shaped with
    std::vector<ShapedGlyph> glyphs;
};

struct ShapedLine {
    SharedString text;
    float font_size = 0;
    float width = 0;
    float ascent = 0;
    float descent = 0;
    std::vector<ShapedRun> runs;
    std::vector<TextRun> styles;

    // The x of the cluster boundary at or before `byte` (the line's width at its end).
    float x_for_index(size_t byte) const;
    // The cluster boundary nearest to `x`.
    size_t index_for_x(float x) const;
};

class TextSystem {
public:
    virtual ~TextSystem() = default;

    // The runs must cover the text; a run past its end is cut.
    virtual ShapedLine shape_line(std::string_view text, float font_size, std::span<TextRun const> runs) = 0;
    // The face a spec resolves to: the requested family when present, else a fallback.
    virtual FontSpec resolve(FontSpec const& spec) { return spec; }

    // The line cut at a cluster boundary so that the kept text, without trailing spaces, and the
    // ellipsis fit `max_width`; the ellipsis takes the style of the last kept character. A line
    // that fits comes back as it is; when not even the ellipsis fits, it is the ellipsis alone.
    ShapedLine truncate(ShapedLine const& line, float max_width, std::string_view ellipsis = "\xE2\x80\xA6");
};

} // namespace vumo::gui
