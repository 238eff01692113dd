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
#include <string>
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
    // The left edge of the glyph's advance, from the start of the line, in either direction: in a
    // right-to-left run the x of glyphs in logical order falls.
    float x = 0;
    float advance = 0;
    uint32_t byte = 0; // where the glyph's cluster begins in the line's text
    // Where the glyph is drawn, from its pen at (x, baseline), y down: marks placed on a base
    // glyph have offsets. Renderers draw every glyph left to right at its own pen.
    float offset_x = 0;
    float offset_y = 0;
};

// Glyphs of one face and one text run, in logical order.
struct ShapedRun {
    FontId font;
    uint32_t run_index = 0; // into the runs the line was shaped with
    std::vector<ShapedGlyph> glyphs;
    uint8_t bidi_level = 0; // odd: right to left
};

// Where a pointer hit a line: the text offset, and whether the hit fell on the leading side of the
// cluster that starts there, so that the caret is drawn where the user clicked (with trailing set).
struct TextHit {
    size_t index = 0;
    bool trailing = false;

    friend bool operator==(TextHit, TextHit) = default;
};

struct ShapedLine {
    SharedString text;
    float font_size = 0;
    float width = 0;
    float ascent = 0;
    float descent = 0;
    std::vector<ShapedRun> runs;
    std::vector<TextRun> styles;

    // Where the caret for a byte offset goes. Where a cluster ending at `byte` and one starting
    // there lie apart on the screen (mixed directions), `trailing` false picks the end edge of
    // the first and true the start edge of the second. See text_geometry.cpp for the rules.
    float x_for_index(size_t byte, bool trailing = false) const;
    // The cluster boundary nearest to `x`, with the side of the cluster the hit fell on.
    TextHit index_for_x(float x) const;
    // True when glyph offsets and x never fall in logical order: plain left-to-right text.
    bool is_simple() const;
    // The stretches of the line, left to right as (left x, right x), covered by glyphs whose
    // cluster starts in [start, end): one stretch on a plain line, more where directions mix.
    std::vector<std::pair<float, float>> selection_spans(size_t start, size_t end) const;
};

// A paragraph broken into lines at `wrap_width`. Each line is a ShapedLine of its own slice of the
// text (glyph bytes count from the slice's start), so it can be painted and measured like any line.
struct WrappedLine {
    ShapedLine line;
    uint32_t start = 0; // the line's first byte in the paragraph
    float top = 0; // of the line's box, from the paragraph's top
};

// Which line a byte offset at a soft line break belongs to: the end of the line it ends
// (Upstream) or the start of the next (Downstream).
enum class Affinity : uint8_t { Downstream, Upstream };

struct WrappedText {
    SharedString text;
    float line_height = 0;
    float width = 0; // of the widest line
    std::vector<WrappedLine> lines; // never empty

    float height() const { return line_height * static_cast<float>(lines.size()); }
    // The line holding a byte offset.
    size_t line_for_index(size_t byte, Affinity affinity = Affinity::Downstream) const;
    // The top of the caret for a byte offset (its line's top and x).
    struct Position {
        float x = 0;
        float y = 0;
    };
    Position position_for_index(size_t byte, Affinity affinity = Affinity::Downstream) const;
    // The offset nearest to a point; points above the first line or below the last hit those
    // lines. The hit's trailing flag is the line's.
    TextHit index_for_position(float x, float y) const;
};

// The runs covering bytes [from, to) of the text they style, cut to that range; a text past the
// runs' end takes the last run's style.
std::vector<TextRun> slice_runs(std::span<TextRun const> runs, size_t from, size_t to);

class TextSystem {
public:
    virtual ~TextSystem() = default;

    // The runs must cover the text; a run past its end is cut.
    virtual ShapedLine shape_line(std::string_view text, float font_size, std::span<TextRun const> runs) = 0;
    // The face a spec resolves to: the requested family when present, else a fallback.
    virtual FontSpec resolve(FontSpec const& spec) { return spec; }
    // Breaks text into lines no wider than `wrap_width` (none: only at line feeds), each
    // `line_height` tall. Breaks fall after spaces where they can, else inside a word at a cluster
    // boundary; a line feed always breaks, and a line holds at least one cluster.
    virtual WrappedText layout(std::string_view text, float font_size, std::span<TextRun const> runs,
        std::optional<float> wrap_width, float line_height);
    // The font families installed, sorted.
    virtual std::vector<SharedString> font_families() { return {}; }
    // The language (a BCP 47 tag such as "ja-JP") that picks glyph forms and fallback fonts.
    virtual void set_font_locale(std::string locale) { (void)locale; }
    // Changes when lines shaped before may come out otherwise now (the system's fonts became
    // available): whoever keeps shaped lines shapes them again.
    virtual uint64_t generation() { return 0; }

    // The line cut at a cluster boundary so that the kept text, without trailing spaces, and the
    // ellipsis fit `max_width`; the ellipsis takes the style of the last kept character. A line
    // that fits comes back as it is; when not even the ellipsis fits, it is the ellipsis alone.
    ShapedLine truncate(ShapedLine const& line, float max_width, std::string_view ellipsis = "\xE2\x80\xA6");
};

} // namespace vumo::gui
