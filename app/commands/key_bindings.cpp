#include "app/commands/key_bindings.h"

#include "app/commands/default_bindings.h"
#include "app/settings/settings_store.h"
#include "gui/keys/app_keymap.h"
#include "platform/log.h"

namespace vumo::app {

namespace {

// The commands that "shortcuts" names, in table order; ids of no command are passed over.
std::vector<CommandSpec const*> changed_commands(Shortcuts const& shortcuts)
{
    std::vector<CommandSpec const*> changed;
    for (auto const& command : command_table()) {
        if (shortcuts.contains(std::string(command.id)))
            changed.push_back(&command);
    }
    return changed;
}

bool replaced_by(gui::KeyBinding const& binding, CommandSpec const& command)
{
    if (!binding.action->equals(*command.build()))
        return false;
    std::string const key = binding.keys.front().canonical();
    for (auto const text : command.default_keys) {
        if (canonical_keystroke(text) == key)
            return true;
    }
    return false;
}

// The App's one AppliedShortcuts entity.
struct AppliedShortcutsGlobal {
    gui::Entity<AppliedShortcuts> entity;
};

void store_applied(gui::App& app, Shortcuts shortcuts)
{
    if (!app.has_global<AppliedShortcutsGlobal>()) {
        auto entity = app.make<AppliedShortcuts>(
            [&](gui::Context<AppliedShortcuts>&) { return AppliedShortcuts { std::move(shortcuts) }; });
        app.set_global(AppliedShortcutsGlobal { std::move(entity) });
        return;
    }
    app.global<AppliedShortcutsGlobal>().entity.update(app, [&](AppliedShortcuts& applied, auto& cx) {
        applied.shortcuts = std::move(shortcuts);
        cx.notify();
    });
}

std::string_view skip_leading_space(std::string_view text)
{
    size_t const start = text.find_first_not_of(" \t\r\n\f\v");
    return start == std::string_view::npos ? std::string_view {} : text.substr(start);
}

} // namespace

std::optional<gui::Entity<AppliedShortcuts>> applied_shortcuts(gui::App const& app)
{
    if (!app.has_global<AppliedShortcutsGlobal>())
        return std::nullopt;
    return app.global<AppliedShortcutsGlobal>().entity;
}

std::optional<std::string> canonical_keystroke(std::string_view text)
{
    auto keys = gui::parse_keystrokes(text);
    if (!keys || keys->size() != 1)
        return std::nullopt;
    return keys->front().canonical();
}

std::vector<gui::KeyBinding> bindings_kept_after_choices(
    std::span<gui::KeyBinding const> bindings, std::span<CommandSpec const* const> changed)
{
    std::vector<gui::KeyBinding> kept;
    kept.reserve(bindings.size());
    for (auto const& binding : bindings) {
        bool replaced = false;
        if (binding.keys.size() == 1) {
            for (auto const* command : changed) {
                if ((replaced = replaced_by(binding, *command)))
                    break;
            }
        }
        if (!replaced)
            kept.push_back(binding);
    }
    return kept;
}

std::vector<gui::KeyBinding> user_bindings(std::span<CommandSpec const* const> changed, Shortcuts const& shortcuts)
{
    std::vector<gui::KeyBinding> bindings;
    for (auto const* command : changed) {
        std::vector<std::string> const keys = command_keys(*command, shortcuts);
        for (auto const context : command->contexts) {
            auto predicate = gui::ContextPredicate::parse(skip_leading_space(context));
            if (!predicate)
                continue;
            for (auto const& text : keys) {
                auto strokes = gui::parse_keystrokes(text);
                if (!strokes)
                    continue;
                bindings.emplace_back(std::move(*strokes), command->build(), *predicate);
            }
        }
    }
    return bindings;
}

void install_key_bindings(gui::Entity<SettingsStore> const& store, gui::App& app)
{
    Shortcuts shortcuts = store.read(app).settings.shortcuts;
    if (auto applied = applied_shortcuts(app); applied && applied->read(app).shortcuts == shortcuts)
        return;

    gui::clear_key_bindings(app);
    text_input_key_bindings(app);
    explorer_key_bindings(app);
    workspace_key_bindings(app);
    gui::bind_keys(app, location_palette_bindings());

    if (!shortcuts.empty()) {
        auto const changed = changed_commands(shortcuts);
        auto kept = bindings_kept_after_choices(gui::keymap(app).bindings(), changed);
        auto added = user_bindings(changed, shortcuts);
        for (auto& binding : added)
            kept.push_back(std::move(binding));
        gui::clear_key_bindings(app);
        gui::bind_keys(app, std::move(kept));
        VUMO_LOG_INFO("vumo_app::keys", "keymap rebuilt with the user's keys of {} commands", changed.size());
    }
    store_applied(app, std::move(shortcuts));
}

bool keymap_settings_observer(gui::Entity<SettingsStore> const& store, gui::App& app)
{
    install_key_bindings(store, app);
    return true;
}

void start_key_bindings(gui::Entity<SettingsStore> const& store, gui::App& app)
{
    install_key_bindings(store, app);
    // Held by the store's id alone, so the store is not kept alive by its own observer.
    app.observe(store, &keymap_settings_observer).detach();
}

} // namespace vumo::app
