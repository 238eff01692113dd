#pragma once

// Leaf elements that draw pictures: a one-colour vector icon, and a raster image by id. Both are
// styled and interactive like a box (size, hover and group-hover styles, click listeners); an
// icon is drawn in the element's text colour, so a hover style that changes the text colour
// recolours it.
//
//     svg_icon(document).size(px(16)).flex_none().text_color(muted).group_hover("row", ...)
//     img(image_id).size(px(96)).rounded(4)

#include "gui/element/element.h"
#include "gui/element/interactivity.h"
#include "gui/element/styled.h"
#include "gui/render/image.h"
#include "gui/svg/svg_document.h"

#include <memory>

namespace vumo::gui {

class SvgIcon final
    : public Element
    , public Styled<SvgIcon>
    , public Interactive<SvgIcon> {
public:
    explicit SvgIcon(std::shared_ptr<svg::Document const> document)
        : m_document(std::move(document))
    {
    }

    // Turns the drawing clockwise about its centre.
    SvgIcon&& rotate(float radians)
    {
        m_rotation = radians;
        return std::move(*this);
    }

    StyleRefinement& style_refinement() { return m_interactivity.base_style; }
    Interactivity& interactivity() { return m_interactivity; }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    std::shared_ptr<svg::Document const> m_document;
    float m_rotation = 0;
    Interactivity m_interactivity;
};

inline SvgIcon svg_icon(std::shared_ptr<svg::Document const> document) { return SvgIcon(std::move(document)); }

class Img final
    : public Element
    , public Styled<Img>
    , public Interactive<Img> {
public:
    explicit Img(ImageId id)
        : m_id(id)
    {
    }

    StyleRefinement& style_refinement() { return m_interactivity.base_style; }
    Interactivity& interactivity() { return m_interactivity; }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds bounds, Window& window, App& app) override;
    void paint(Bounds bounds, Window& window, App& app) override;

private:
    ImageId m_id;
    Interactivity m_interactivity;
};

inline Img img(ImageId id) { return Img(id); }

} // namespace vumo::gui
