#pragma once

// How a text field answers the input method: typed text and compositions come in through the
// window's input handler, which the field's element registers while the field holds the focus.
// The input method counts UTF-16 code units; the field keeps UTF-8 byte offsets. An offset that
// falls between the two units of a surrogate pair goes to the end of that character, one past
// the end to the text's end, so the field only ever holds character boundaries.
//
// UI thread only: every call comes inside an update of the App.

#include "gui/app/entity.h"
#include "gui/ime/input_handler.h"
#include "ui/text_input/text_input.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::ui {

// A UTF-16 range of the field's text as bytes, each end on its own, start first.
TextRange range_from_utf16(std::string_view text, gui::Utf16Range range);

class TextInputImeHandler final : public gui::InputHandler {
public:
    explicit TextInputImeHandler(gui::WeakEntity<TextInput> input)
        : m_input(std::move(input))
    {
    }

    std::optional<std::string> text_for_range(
        gui::Utf16Range range, gui::Utf16Range* adjusted, gui::Window&, gui::App& app) override;
    std::optional<gui::Utf16Selection> selected_range(gui::Window&, gui::App& app) override;
    std::optional<gui::Utf16Range> marked_range(gui::Window&, gui::App& app) override;
    void replace_text(
        std::optional<gui::Utf16Range> range, std::string_view text, gui::Window&, gui::App& app) override;
    void replace_and_mark(std::optional<gui::Utf16Range> range, std::string_view text,
        std::optional<gui::Utf16Range> selection, gui::Window&, gui::App& app) override;
    void select_range(gui::Utf16Range range, gui::Window&, gui::App& app) override;
    uint32_t length16(gui::Window&, gui::App& app) override;
    std::optional<gui::Bounds> bounds_for_range(
        gui::Utf16Range range, gui::Bounds element_bounds, gui::Window&, gui::App& app) override;
    std::optional<uint32_t> index_for_point(gui::Point point, gui::Window&, gui::App& app) override;

private:
    gui::WeakEntity<TextInput> m_input;
};

} // namespace vumo::ui
