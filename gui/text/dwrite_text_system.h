#pragma once

// The text system on DirectWrite. A line is laid out by an IDWriteTextLayout and drawn into a
// renderer of ours that records each glyph run (face, glyphs, advances, offsets, direction,
// cluster map); carets, hit testing and truncation then work on those records, never on the
// layout's own hit testing, which some DirectWrite builds lack.
//
// Families are resolved before they reach DirectWrite: some builds fail a whole layout over a
// missing family instead of falling back. Characters the chosen face lacks (CJK, emoji) come
// from the system's font fallback.
//
// UI thread only; face() may be called from wherever the renderer runs while no line is shaped.

#include "gui/text/text_system.h"
#include "platform/error.h"

#include <memory>
#include <string>

struct IDWriteFactory;
struct IDWriteFontFace;

namespace vumo::gui {

class DWriteTextSystem final : public TextSystem {
public:
    static Result<std::unique_ptr<DWriteTextSystem>> create();
    ~DWriteTextSystem() override;
    DWriteTextSystem(DWriteTextSystem const&) = delete;
    DWriteTextSystem& operator=(DWriteTextSystem const&) = delete;

    ShapedLine shape_line(std::string_view text, float font_size, std::span<TextRun const> runs) override;
    // Lines broken by DirectWrite's line breaker.
    WrappedText layout(std::string_view text, float font_size, std::span<TextRun const> runs,
        std::optional<float> wrap_width, float line_height) override;
    // The requested family when installed; else the system's UI font, "Segoe UI", a common sans
    // family, or the first family installed. Weight, slant and features stay.
    FontSpec resolve(FontSpec const& spec) override;
    std::vector<SharedString> font_families() override;
    void set_font_locale(std::string locale) override;

    // The face (with its bold or oblique simulation) behind a FontId of a line this system
    // shaped; null for an id it never gave out. Lives as long as the text system.
    IDWriteFontFace* face(FontId id) const;
    IDWriteFactory* factory() const;

private:
    struct Impl;
    explicit DWriteTextSystem(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace vumo::gui
