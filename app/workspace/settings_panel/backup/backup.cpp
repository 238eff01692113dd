#include "app/workspace/settings_panel/backup/backup.h"

#include "app/i18n/translate.h"
#include "app/settings/settings_document.h"
#include "app/settings/settings_files.h"
#include "app/settings/settings_reader.h"
#include "core/catalogue/catalogue.h"
#include "core/json/printer.h"
#include "gui/exec/channel.h"
#include "platform/data_folders.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>

namespace vumo::app {

namespace {

constexpr std::string_view export_tag = "vumo_settings_export";

// Short-lived workers of export and import, joined when the application goes.
struct BackupWorkers {
    std::shared_ptr<SaveThreads> threads = std::make_shared<SaveThreads>();
};

} // namespace

SaveThreads& settings_page_workers(gui::App& app)
{
    if (!app.has_global<BackupWorkers>())
        app.set_global(BackupWorkers {});
    return *app.global<BackupWorkers>().threads;
}

std::string BackupError::text() const
{
    switch (kind) {
    case Kind::Unserializable:
    case Kind::Read:
    case Kind::Write:
        return detail;
    case Kind::Missing:
        return translate_or_key("backup.missing");
    case Kind::NotJson:
        return translate_or_key("backup.not_json");
    case Kind::NotVumo:
        return translate_or_key("backup.not_vumo");
    case Kind::Broken:
        return translate_or_key("backup.broken", { { "error", detail } });
    }
    return detail;
}

std::string BackupStatus::text() const
{
    struct {
        std::string operator()(Exported const& s) const
        {
            return translate_or_key("backup.exported", { { "path", s.path } });
        }
        std::string operator()(Imported const& s) const
        {
            return translate_or_key("backup.imported", { { "name", s.name } });
        }
        std::string operator()(Undone const&) const { return translate_or_key("backup.undone"); }
        std::string operator()(Failed const& s) const { return s.message; }
    } visitor;
    return std::visit(visitor, value);
}

std::optional<std::string> downloads_folder(std::vector<KnownFolderPlace> const& places)
{
    auto const found = std::ranges::find(places, known_folder_downloads, &KnownFolderPlace::known_folder);
    return found == places.end() ? std::nullopt : std::optional(found->path);
}

std::optional<std::string> export_folder(std::vector<KnownFolderPlace> const& places)
{
    if (auto downloads = downloads_folder(places))
        return downloads;
    auto const user = std::ranges::find(places, known_folder_user, &KnownFolderPlace::known_folder);
    return user == places.end() ? std::nullopt : std::optional(user->path);
}

Settings with_kept_fields_reset(Settings settings)
{
    settings.session = Session {};
    settings.session_windows.clear();
    settings.window.reset();
    settings.recent.clear();
    settings.redirection_guard_by_policy = false;
    settings.taskbar_pins_id.reset();
    return settings;
}

Settings merge_imported_settings(Settings const& current, Settings incoming)
{
    incoming.session = current.session;
    incoming.session_windows = current.session_windows;
    incoming.window = current.window;
    incoming.recent = current.recent;
    incoming.redirection_guard_by_policy = current.redirection_guard_by_policy;
    incoming.taskbar_pins_id = current.taskbar_pins_id;
    return incoming;
}

Result<std::string> export_document_text(Settings const& settings)
{
    auto object = VUMO_TRY(settings_to_json(with_kept_fields_reset(settings)));
    object.insert(std::string(export_tag), core::json::Value(uint64_t(1)));
    apply_acrylic_rule(object);
    return core::json::to_pretty_string(core::json::Value(std::move(object)));
}

std::string export_file_name(std::optional<CalendarDate> date, std::function<bool(std::string const&)> const& exists)
{
    auto const stem = date ? translate_or_key("backup.file_stem_dated",
                          { { "date", fmt::format("{}-{:02}-{:02}", date->year, date->month, date->day) } })
                           : translate_or_key("backup.file_stem");
    auto const plain = stem + ".json";
    if (!exists(plain))
        return plain;
    for (int number = 2; number <= 99999; ++number) {
        auto numbered = fmt::format("{} ({}).json", stem, number);
        if (!exists(numbered))
            return numbered;
    }
    return plain;
}

std::variant<std::string, BackupError> export_settings(
    Settings const& snapshot, std::string const& folder, std::optional<CalendarDate> date)
{
    auto text = export_document_text(snapshot);
    if (!text)
        return BackupError { BackupError::Kind::Unserializable, text.error().to_string(), {} };
    auto const name
        = export_file_name(date, [&](std::string const& name) { return path_exists(join_path(folder, name)); });
    auto const path = join_path(folder, name);
    auto written = write_whole_file(path, *text);
    if (!written)
        return BackupError { BackupError::Kind::Write, written.error().to_string(), path };
    return path;
}

std::variant<Settings, BackupError> read_settings_backup(std::string const& path)
{
    auto bytes = read_whole_file(path);
    if (!bytes) {
        if (bytes.error().kind() == core::IoErrorKind::NotFound)
            return BackupError { BackupError::Kind::Missing, {}, path };
        return BackupError { BackupError::Kind::Read, bytes.error().to_string(), path };
    }
    auto const text = core::json::strip_byte_order_mark(*bytes);
    core::json::Reader reader(text);
    reader.skip_white_space();
    auto value = reader.read_value();
    if (value) {
        reader.skip_white_space();
        if (auto end = reader.expect_end(); !end)
            value = end.error();
    }
    if (!value)
        return BackupError { BackupError::Kind::NotJson, value.error().to_string(), path };
    bool const vumo = value->is_object()
        && (value->as_object().contains(export_tag)
            || (value->as_object().contains("tab_layout") && value->as_object().contains("density")));
    if (!vumo)
        return BackupError { BackupError::Kind::NotVumo, {}, path };
    auto settings = parse_settings(text);
    if (!settings)
        return BackupError { BackupError::Kind::Broken, settings.error().to_string(), path };
    return std::move(*settings);
}

std::string import_display_name(std::string_view path)
{
    auto const trimmed = path.substr(0, path.find_last_not_of("\\/") + 1);
    auto const slash = trimmed.find_last_of("\\/");
    auto const name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    // A bare root has no last component: it is shown whole.
    if (name.empty() || (name.size() == 2 && name[1] == ':'))
        return to_valid_utf8(path);
    return to_valid_utf8(name);
}

std::string trim_import_path(std::string_view text)
{
    auto trimmed = trim_unicode_whitespace(text);
    while (!trimmed.empty() && trimmed.front() == '"')
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == '"')
        trimmed.remove_suffix(1);
    return std::string(trim_unicode_whitespace(trimmed));
}

void show_backup_status(gui::App& app, gui::WeakEntity<BackupPanel> const& panel, BackupStatus status)
{
    (void)panel.update(app, [&](BackupPanel& p, gui::Context<BackupPanel>& cx) {
        p.status = std::move(status);
        p.open_groups.insert("backup");
        cx.notify();
    });
}

void start_settings_export(
    gui::App& app, std::vector<KnownFolderPlace> const& places, gui::WeakEntity<BackupPanel> panel)
{
    auto const folder = export_folder(places);
    if (!folder) {
        show_backup_status(app, panel, { BackupStatus::Failed { translate_or_key("backup.no_folder") } });
        return;
    }
    Settings snapshot = settings_store(app).read(app).settings;
    auto [tx, rx] = gui::channel<std::variant<std::string, BackupError>>();
    bool const started = settings_page_workers(app).spawn(
        "settings-export", [tx = std::move(tx), snapshot = std::move(snapshot), folder = *folder] {
            tx.send(export_settings(snapshot, folder, local_date_today()));
        });
    if (!started)
        return;
    app.spawn([rx = std::move(rx), panel](gui::AsyncApp app) -> gui::Task<void> {
           auto next = rx.recv();
           auto result = co_await next;
           if (!result)
               co_return;
           BackupStatus status;
           if (auto* path = std::get_if<std::string>(&*result))
               status.value = BackupStatus::Exported { *path };
           else
               status.value = BackupStatus::Failed { translate_or_key(
                   "backup.export_failed", { { "error", std::get<BackupError>(*result).text() } }) };
           show_backup_status(app, panel, std::move(status));
       })
        .detach();
}

void spawn_settings_import(gui::App& app, std::string path, gui::WeakEntity<BackupPanel> panel)
{
    auto name = import_display_name(path);
    auto [tx, rx] = gui::channel<std::variant<Settings, BackupError>>();
    bool const started = settings_page_workers(app).spawn(
        "settings-import", [tx = std::move(tx), path = std::move(path)] { tx.send(read_settings_backup(path)); });
    if (!started)
        return;
    app.spawn([rx = std::move(rx), name = std::move(name), panel](gui::AsyncApp app) -> gui::Task<void> {
           auto next = rx.recv();
           auto result = co_await next;
           if (!result)
               co_return; // the worker ended without a result
           finish_settings_import(app, name, std::move(*result), panel);
       })
        .detach();
}

void finish_settings_import(gui::App& app, std::string const& name, std::variant<Settings, BackupError> result,
    gui::WeakEntity<BackupPanel> const& panel)
{
    if (auto* error = std::get_if<BackupError>(&result)) {
        show_backup_status(app, panel,
            { BackupStatus::Failed {
                translate_or_key("backup.import_failed", { { "name", name }, { "error", error->text() } }) } });
        return;
    }
    auto previous = std::make_shared<Settings const>(settings_store(app).read(app).settings);
    update_settings(app, [&](Settings& settings) {
        settings = merge_imported_settings(settings, std::move(std::get<Settings>(result)));
    });
    show_backup_status(app, panel, { BackupStatus::Imported { std::move(previous), name } });
}

void undo_settings_import(gui::App& app, gui::Entity<BackupPanel> const& panel)
{
    std::optional<BackupStatus> taken;
    panel.update(
        app, [&](BackupPanel& p, gui::Context<BackupPanel>&) { taken = std::exchange(p.status, std::nullopt); });
    auto* imported = taken ? std::get_if<BackupStatus::Imported>(&taken->value) : nullptr;
    if (!imported)
        return;
    update_settings(
        app, [&](Settings& settings) { settings = merge_imported_settings(settings, *imported->previous); });
    show_backup_status(app, panel.downgrade(), { BackupStatus::Undone {} });
}

BackupPanel new_backup_panel(gui::Context<BackupPanel>& cx)
{
    BackupPanel panel;
    panel.import_field = cx.app().make<ui::TextInput>([](auto&) {
        return ui::text_input_tab_stop(ui::new_text_input(translate_or_key("backup.import_placeholder")));
    });
    panel.import_events = cx.subscribe<ui::InputEvent>(panel.import_field,
        [](BackupPanel& p, gui::Entity<ui::TextInput> const&, ui::InputEvent event, gui::Context<BackupPanel>& cx) {
            if (event == ui::InputEvent::Confirm) {
                // After this update: the import reads and empties the field through the panel.
                cx.defer([panel = cx.weak_entity()](gui::App& app) {
                    if (auto strong = panel.upgrade())
                        import_path_confirmed(app, *strong);
                });
            } else if (event == ui::InputEvent::Cancel) {
                p.wants_focus = true;
                cx.notify();
            }
        });
    return panel;
}

void import_path_confirmed(gui::App& app, gui::Entity<BackupPanel> const& panel)
{
    gui::Entity<ui::TextInput> const field = panel.read(app).import_field;
    std::string path;
    if (field) {
        path = trim_import_path(ui::text_input_value(field.read(app)));
        if (!path.empty())
            field.update(app, [](ui::TextInput& input, gui::Context<ui::TextInput>& cx) { input.set_text({}, cx); });
    }
    panel.update(app, [](BackupPanel& p, gui::Context<BackupPanel>& cx) {
        p.wants_focus = true;
        cx.notify();
    });
    if (!path.empty())
        spawn_settings_import(app, std::move(path), panel.downgrade());
}

} // namespace vumo::app
