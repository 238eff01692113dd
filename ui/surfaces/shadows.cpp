#include "ui/surfaces/shadows.h"

#include "ui/theme/colors.h"

namespace vumo::ui {

namespace {

struct Spec {
    bool text = false; // the palette's text colour, else its shadow colour
    float alpha = 0;
    float y = 0;
    float blur = 0;
    float spread = 0;
    bool inset = false;
};

gui::BoxShadow make(Spec const& spec)
{
    Palette const& palette = current_palette();
    Color const base = spec.text ? palette.text : palette.shadow;
    return { to_hsla(with_alpha(base, spec.alpha)), { 0, spec.y }, spec.blur, spec.spread, spec.inset };
}

ShadowList by_side(std::initializer_list<Spec> light, std::initializer_list<Spec> dark)
{
    ShadowList list;
    for (Spec const& spec : current_side() == Side::Light ? light : dark)
        list.push_back(make(spec));
    return list;
}

constexpr bool text = true;
constexpr bool shadow = false;

} // namespace

ShadowList surface_shadows()
{
    return by_side({ { shadow, 0.14f, 0, 1.5f }, { shadow, 0.08f, 2, 5 } },
        { { shadow, 0.22f, 1, 2 }, { shadow, 0.18f, 3, 6 }, { text, 0.14f, 0, 0, 1, true } });
}

ShadowList overlay_shadows()
{
    return by_side({ { shadow, 0.16f, 0, 2 }, { shadow, 0.16f, 3, 8 } },
        { { shadow, 0.35f, 1, 3 }, { shadow, 0.40f, 6, 12 }, { text, 0.14f, 0, 0, 1, true } });
}

ShadowList menu_shadows()
{
    return by_side({ { shadow, 0.16f, 0, 1.5f }, { shadow, 0.12f, 3, 10 } },
        { { shadow, 0.22f, 1, 2 }, { shadow, 0.24f, 6, 12 }, { text, 0.10f, 0, 0, 1, true } });
}

ShadowList small_surface_shadows()
{
    return by_side({ { shadow, 0.12f, 0, 1.5f }, { shadow, 0.08f, 2, 8 } },
        { { text, 0.08f, 0, 0, 1, true }, { shadow, 0.22f, 2, 8 } });
}

ShadowList card_shadows()
{
    float const divider = current_palette().divider;
    if (current_side() == Side::Light)
        return { make({ text, divider, 0, 0, 1 }), make({ shadow, 0.10f, 8, 24 }) };
    if (theme_state().material())
        return { make({ text, divider, 0, 0, 1 }), make({ shadow, 0.35f, 8, 24 }) };
    return {
        gui::BoxShadow { gui::black().with_alpha(0.6f), {}, 0, 1, false },
        make({ shadow, 0.35f, 8, 24 }),
        make({ text, divider, 0, 0, 1, true }),
    };
}

ShadowList outlined_shadows()
{
    float const divider = current_palette().divider;
    return by_side({ { text, divider, 0, 0, 1 }, { shadow, 0.08f, 1, 2 } },
        { { text, divider, 0, 0, 1 }, { shadow, 0.30f, 1, 2 } });
}

} // namespace vumo::ui
