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
// The system font collection may be built in the background (the thread "font-collection"), so
// that a window shows before it is there: until then a line of plain left-to-right text whose
// every character its faces hold is shaped with the faces GDI names for its families (see
// gdi_faces_win32.h), and anything else waits for the collection. Once the collection is adopted
// the generation changes, and lines shaped before should be shaped again.
//
// UI thread only; face() may be called from wherever the renderer runs while no line is shaped.

#include "gui/text/text_system.h"
#include "platform/error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

struct IDWriteFactory;
struct IDWriteFontFace;

namespace vumo::gui {

class DWriteTextSystem final : public TextSystem {
public:
    // Building the system collection on its own thread.
    struct BackgroundFonts {
        // Called on that thread once the collection is built (or failed); the next call of
        // generation() on the UI thread adopts it.
        std::function<void()> on_ready;
        // Run on that thread before the build, so that a test can hold it.
        std::function<void()> before_build_for_testing;
    };

    // With the system collection built before it returns.
    static Result<std::unique_ptr<DWriteTextSystem>> create();
    static Result<std::unique_ptr<DWriteTextSystem>> create(std::optional<BackgroundFonts> background);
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
    uint64_t generation() override;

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
