// Text a field takes from outside (the clipboard, an input method, the program's owners) and the
// offsets it walks: whatever the bytes, the field's text is well-formed once taken, and every
// caret move, word range and input-method range conversion lands on a character boundary within
// the text. The first bytes choose input-method ranges in UTF-16 units, the rest is the text.

#include "fuzz/targets/fuzz_check.h"
#include "gui/ime/utf16_offsets.h"
#include "ui/text_input/text_boundaries.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::ui;

namespace {

// Each call walks the text from its start, so the walk over every offset is quadratic: a field's
// line is short, and longer inputs only slow the run without reaching new code.
constexpr size_t walk_limit = 512;

bool on_boundary(std::string_view text, size_t offset) { return offset <= text.size() && is_char_boundary(text, offset); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint32_t units[4];
    for (auto& unit : units)
        unit = input.take_u8() * 3u;
    std::string const text = well_formed(input.rest_text());
    VUMO_FUZZ_CHECK(well_formed(text) == text);

    std::string_view const view = std::string_view(text).substr(0, floor_char_boundary(text, walk_limit));
    for (size_t offset = 0; offset <= view.size(); ++offset) {
        if (!is_char_boundary(view, offset))
            continue;
        size_t const next = next_boundary(view, offset);
        size_t const previous = previous_boundary(view, offset);
        VUMO_FUZZ_CHECK(on_boundary(view, next) && (next > offset || offset == view.size()));
        VUMO_FUZZ_CHECK(on_boundary(view, previous) && (previous < offset || offset == 0));
        size_t const word_after = next_word_start(view, offset);
        size_t const word_before = previous_word_start(view, offset);
        VUMO_FUZZ_CHECK(on_boundary(view, word_after) && word_after >= offset);
        VUMO_FUZZ_CHECK(on_boundary(view, word_before) && word_before <= offset);
        TextRange const word = word_range_at(view, offset);
        VUMO_FUZZ_CHECK(word.start <= word.end && on_boundary(view, word.start) && on_boundary(view, word.end));

        // An offset counted in UTF-16 units comes back to where it was.
        uint32_t const units16 = gui::utf16_offset_from_utf8(view, offset);
        VUMO_FUZZ_CHECK(gui::utf8_offset_from_utf16(view, units16) == offset);
    }

    // Ranges an input method names, past the end or inside a pair included.
    uint32_t const length16 = gui::utf16_length(view);
    for (size_t i = 0; i + 1 < std::size(units); i += 2) {
        gui::ByteRange const bytes = gui::byte_range_from_utf16(view, { units[i], units[i + 1] });
        VUMO_FUZZ_CHECK(on_boundary(view, bytes.start) && on_boundary(view, bytes.end));
        auto const back = gui::utf16_range_from_bytes(view, bytes);
        VUMO_FUZZ_CHECK(back.start <= length16 && back.end <= length16);
    }
    return 0;
}
