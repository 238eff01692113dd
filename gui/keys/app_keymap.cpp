#include "gui/keys/app_keymap.h"

#include "gui/app/app.h"

namespace vumo::gui {

namespace {

// Kept as a global store of the App, under a type of its own.
struct AppKeymap {
    Keymap keymap;
};

Keymap& ensure_keymap(App& app)
{
    if (!app.has_global<AppKeymap>())
        app.set_global(AppKeymap {});
    return app.global<AppKeymap>().keymap;
}

} // namespace

Keymap const& keymap(App const& app)
{
    static Keymap const s_empty;
    return app.has_global<AppKeymap>() ? app.global<AppKeymap>().keymap : s_empty;
}

void bind_keys(App& app, std::vector<KeyBinding> bindings)
{
    ensure_keymap(app).add(std::move(bindings));
    app.redraw_all_windows();
}

void clear_key_bindings(App& app)
{
    ensure_keymap(app).clear();
    app.redraw_all_windows();
}

} // namespace vumo::gui
