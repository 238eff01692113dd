#include "app/settings/hidden_items.h"

#include "core/model/item_state.h"

namespace vumo::app {

namespace {

void apply(Settings const& settings)
{
    core::apply_hidden_item_settings(settings.show_protected, settings.hide_dotfiles);
}

} // namespace

void follow_hidden_item_settings(gui::App& app, gui::Entity<SettingsStore> const& store)
{
    // Until the document is loaded the record holds the defaults, which are the rules' own: the
    // load is a change like any other.
    apply(store.read(app).settings);
    app.observe(
           store, [](gui::Entity<SettingsStore> const& notified, gui::App& app) { apply(notified.read(app).settings); })
        .detach();
}

} // namespace vumo::app
