#pragma once

// The element that draws a text field's line: the text, the placeholder while it is empty, or a
// bullet per character for a password; the selection, the composition's underline and the caret.
// It takes the whole width it is given and one line of height, and scrolls the line sideways so
// that the caret stays in view. While the field holds the focus it is the window's input-method
// target. After each paint it writes the shaped line, its bounds and the scroll back into the
// field, so that hit tests and the input method work against what is on screen.
//
// Built anew by every render of the field; UI thread only.

#include "gui/app/entity.h"
#include "gui/element/color.h"
#include "gui/element/element.h"
#include "gui/layout/geometry.h"
#include "gui/text/text_system.h"
#include "ui/text_input/text_input.h"
#include "ui/text_input/text_input_a11y.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::ui {

// The scroll that keeps the caret in view, given the scroll of the last paint: it moves only as
// far as the caret demands. `caret_width` of room is left right of the caret.
float scroll_for_caret(float caret_x, float line_width, float field_width, float last_scroll, float caret_width);

// The offset in the shown text (bullets for a password) of a byte offset of the text.
size_t display_offset(TextInput const& input, size_t offset);

struct TextInputRect {
    gui::Bounds bounds;
    gui::Rgba color;
};

// What prepaint hands to paint.
struct TextInputPrepaint {
    std::shared_ptr<gui::ShapedLine const> line;
    std::optional<TextInputRect> caret;
    std::vector<TextInputRect> selection;
    gui::Bounds bounds;
    float scroll = 0;
    float line_height = 0;
};

class TextInputElement final : public gui::Element {
public:
    TextInputElement(gui::Entity<TextInput> input, std::optional<TextInputA11yData> a11y)
        : m_input(std::move(input))
        , m_a11y(std::move(a11y))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

private:
    gui::Entity<TextInput> m_input;
    std::optional<TextInputA11yData> m_a11y;
    float m_line_height = 0;
    TextInputPrepaint m_prepaint;
};

} // namespace vumo::ui
