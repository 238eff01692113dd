#include "ui/text_input/text_input_a11y.h"

#include "gui/a11y/a11y.h"
#include "ui/text_input/text_boundaries.h"
#include "ui/text_input/text_input.h"

#include <array>
#include <bit>

namespace vumo::ui {

namespace {

// Characters before an offset; an offset past the text counts the whole text, one inside a
// character counts nothing.
uint64_t character_offset(std::string_view text, size_t offset)
{
    if (offset < text.size() && !is_char_boundary(text, offset))
        return 0;
    return characters_before(text, offset);
}

} // namespace

TextInputA11yData text_input_a11y_data(TextInput const& input)
{
    std::string_view const text = input.text.view();
    TextInputA11yData data;
    data.value = input.masked ? bullet_mask(text) : std::string(text);
    data.placeholder = input.placeholder;
    data.selection_start = character_offset(text, input.selected_range.start);
    data.selection_end = character_offset(text, input.selected_range.end);
    data.reversed = input.selection_reversed;
    return data;
}

void text_input_accessibility(TextInputA11yData const& data, gui::Bounds bounds, gui::A11yTreeBuilder& builder)
{
    gui::A11yNode& field = builder.current();
    auto const& scope = gui::a11y_context();
    field.data.name = scope.label ? *scope.label : data.placeholder;
    uint64_t const anchor = data.reversed ? data.selection_end : data.selection_start;
    uint64_t const focus = data.reversed ? data.selection_start : data.selection_end;
    field.data.text_selection = gui::TextSelection { anchor, focus };
    gui::A11yNodeId const run = text_run_node_id(field.id);
    builder.add_leaf(run, { .role = gui::Role::TextRun, .value = SharedString(data.value) }, bounds);
}

gui::A11yNodeId text_run_node_id(gui::A11yNodeId field)
{
    // The field's id (8 bytes) and the run's index 0 (4 bytes), little-endian.
    std::array<uint8_t, 12> bytes {};
    for (size_t i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(field >> (8 * i));
    return siphash(bytes, 0, 0, 1, 3);
}

uint64_t siphash(std::span<uint8_t const> bytes, uint64_t k0, uint64_t k1, int c, int d)
{
    uint64_t v0 = k0 ^ 0x736f6d6570736575ull;
    uint64_t v1 = k1 ^ 0x646f72616e646f6dull;
    uint64_t v2 = k0 ^ 0x6c7967656e657261ull;
    uint64_t v3 = k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    };
    auto compress = [&](uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < c; ++i)
            round();
        v0 ^= m;
    };
    size_t const full = bytes.size() / 8 * 8;
    for (size_t i = 0; i < full; i += 8) {
        uint64_t m = 0;
        for (size_t k = 0; k < 8; ++k)
            m |= uint64_t(bytes[i + k]) << (8 * k);
        compress(m);
    }
    // The last word holds the remaining bytes and the length's low byte at the top.
    uint64_t last = uint64_t(bytes.size() & 0xFF) << 56;
    for (size_t k = 0; full + k < bytes.size(); ++k)
        last |= uint64_t(bytes[full + k]) << (8 * k);
    compress(last);
    v2 ^= 0xFF;
    for (int i = 0; i < d; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

} // namespace vumo::ui
