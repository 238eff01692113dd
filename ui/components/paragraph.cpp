#include "ui/components/paragraph.h"

#include "gui/layout/layout_engine.h"
#include "gui/text/text_system.h"
#include "gui/window/window.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace vumo::ui {

namespace {

class Paragraph final : public gui::Element {
public:
    explicit Paragraph(SharedString text)
        : m_text(std::move(text))
    {
    }

    gui::LayoutId request_layout(gui::Window& window, gui::App&) override
    {
        gui::TextStyle const style = window.text_style();
        m_font_size = style.font_size_px(window.rem_size());
        m_line_height = style.line_height_px(window.rem_size());
        m_run = style.run(static_cast<uint32_t>(m_text.size()));
        m_system = &window.text().text_system();
        return window.request_measured_layout(
            gui::Style {}, [this](gui::KnownSize known, gui::AvailableSize available) {
                std::optional<float> width = known.width;
                if (!width && available.width.is_definite())
                    width = available.width.value;
                else if (!width && available.width.kind == gui::AvailableSpace::Kind::MinContent)
                    width = 0;
                auto const wrapped = wrap(width);
                return gui::Size { known.width.value_or(wrapped.width), wrapped.height() };
            });
    }

    void prepaint(gui::Bounds, gui::Window&, gui::App&) override { }

    void paint(gui::Bounds bounds, gui::Window& window, gui::App&) override
    {
        // A device pixel of slack: snapping the box to device pixels must not break a line that fits.
        auto const wrapped = wrap(bounds.width() + 1 / window.scale_factor());
        float const thickness = std::max(1.0f / window.scale_factor(), m_font_size / 16);
        for (auto const& line : wrapped.lines) {
            float const leading = (m_line_height - (line.line.ascent + line.line.descent)) / 2;
            gui::Point const origin { bounds.left(), bounds.top() + line.top + leading + line.line.ascent };
            window.paint_line(std::make_shared<gui::ShapedLine const>(line.line), origin, thickness);
        }
    }

private:
    gui::WrappedText wrap(std::optional<float> width) const
    {
        return m_system->layout(m_text.view(), m_font_size, { &m_run, 1 }, width, m_line_height);
    }

    SharedString m_text;
    float m_font_size = 0;
    float m_line_height = 0;
    gui::TextRun m_run;
    gui::TextSystem* m_system = nullptr;
};

} // namespace

gui::AnyElement paragraph(SharedString text) { return gui::AnyElement(Paragraph(std::move(text))); }

} // namespace vumo::ui
