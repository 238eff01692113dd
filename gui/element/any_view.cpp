#include "gui/element/any_view.h"

#include "gui/element/div.h"
#include "gui/element/view.h"

namespace vumo::gui {

std::shared_ptr<RootBuilder> AnyView::share(RootBuilder&& render)
{
    return std::make_shared<RootBuilder>(std::move(render));
}

AnyElement AnyView::into_element() const
{
    if (!m_render)
        return AnyElement(div());
    return AnyElement(ViewElement([render = m_render](Window& window, App& app) { return (*render)(window, app); }));
}

} // namespace vumo::gui
