#include "gui/element/picture.h"

#include "gui/window/window.h"

namespace vumo::gui {

namespace {

// The picture elements are leaves: their size comes from their style alone.
template<class F> void paint_leaf(Interactivity& interactivity, Bounds bounds, Window& window, App& app, F&& picture)
{
    if (interactivity.computed_style().display == Display::None)
        return;
    interactivity.scoped(window, [&] {
        interactivity.paint(
            bounds, window, app, [&] { window.with_content_mask(interactivity.clip(bounds), [&] { picture(); }); });
    });
}

void prepaint_leaf(Interactivity& interactivity, Bounds bounds, Window& window, App& app)
{
    if (interactivity.computed_style().display == Display::None)
        return;
    interactivity.scoped(window, [&] { interactivity.prepaint(bounds, window, app); });
}

} // namespace

LayoutId SvgIcon::request_layout(Window& window, App&)
{
    Style const style = m_interactivity.request_layout(window);
    return window.request_layout(style, {});
}

void SvgIcon::prepaint(Bounds bounds, Window& window, App& app) { prepaint_leaf(m_interactivity, bounds, window, app); }

void SvgIcon::paint(Bounds bounds, Window& window, App& app)
{
    paint_leaf(m_interactivity, bounds, window, app, [&] {
        if (!m_document)
            return;
        // The text colour as this element's style leaves it.
        TextStyle text = window.text_style();
        text.refine(m_interactivity.computed_style().text);
        window.paint_icon(Icon { bounds, m_document, text.color.to_rgba(), m_rotation });
    });
}

LayoutId Img::request_layout(Window& window, App&)
{
    Style const style = m_interactivity.request_layout(window);
    return window.request_layout(style, {});
}

void Img::prepaint(Bounds bounds, Window& window, App& app) { prepaint_leaf(m_interactivity, bounds, window, app); }

void Img::paint(Bounds bounds, Window& window, App& app)
{
    paint_leaf(m_interactivity, bounds, window, app, [&] {
        window.paint_image(Image { bounds, m_id, m_interactivity.computed_style().corner_radii(), 1 });
    });
}

} // namespace vumo::gui
