#pragma once

// A list of rows of equal height that builds only the rows in view. It measures one row (the
// first), works out from its scroll position which rows show, and asks for just those (plus a
// few either side) each frame, so a frame costs the same for a hundred rows as for a million.
//
//     uniform_list("files", count, [weak](size_t begin, size_t end, Window& w, App& app) {
//         std::vector<AnyElement> rows;
//         for (size_t i = begin; i < end; ++i)
//             rows.push_back(div().id({"row", i}).h(px(24)).child(...));
//         return rows;
//     }).track_scroll(handle).flex_1()
//
// It scrolls vertically; a ScrollHandle given with track_scroll can read the position and
// scroll to a row. It needs an id.

#include "gui/element/element.h"
#include "gui/element/interactivity.h"
#include "gui/element/styled.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace vumo::gui {

using RenderRange = std::move_only_function<std::vector<AnyElement>(size_t begin, size_t end, Window&, App&)>;

class UniformList final
    : public Element
    , public Styled<UniformList>
    , public Interactive<UniformList> {
public:
    // Rows drawn beyond each edge of the view.
    static constexpr size_t overscan = 2;

    UniformList(ElementId id, size_t count, RenderRange render_range);

    StyleRefinement& style_refinement() { return m_interactivity.base_style; }
    Interactivity& interactivity() { return m_interactivity; }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

    // The rows of the last prepaint: [first, first + count).
    size_t first_row() const { return m_first; }
    size_t row_count() const { return m_rows.size(); }

private:
    Size measure_row(Window& window, App& app, std::optional<float> width);

    Interactivity m_interactivity;
    size_t m_count;
    RenderRange m_render;
    LayoutId m_layout;
    size_t m_first = 0;
    std::vector<AnyElement> m_rows;
};

inline UniformList uniform_list(ElementId id, size_t count, RenderRange render_range)
{
    return UniformList(std::move(id), count, std::move(render_range));
}

} // namespace vumo::gui
