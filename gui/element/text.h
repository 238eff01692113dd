#pragma once

// One line of text in the inherited text style. It is as wide as its text and as high as its line
// height; when its box is narrower and the style asks for an ellipsis, it is cut at a character
// boundary and ends in "…".

#include "gui/element/element.h"
#include "gui/element/style.h"
#include "gui/text/text_system.h"

#include <memory>

namespace vumo::gui {

class Text final : public Element {
public:
    explicit Text(SharedString text)
        : m_text(std::move(text))
    {
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

    // What was painted, for tests: the line as drawn (possibly truncated).
    std::shared_ptr<ShapedLine const> const& painted_line() const { return m_painted; }

private:
    SharedString m_text;
    TextStyle m_style;
    float m_font_size = 0;
    float m_line_height = 0;
    TextRun m_run;
    std::shared_ptr<ShapedLine const> m_line;
    std::shared_ptr<ShapedLine const> m_painted;
};

inline Text text(SharedString s) { return Text(std::move(s)); }

} // namespace vumo::gui
