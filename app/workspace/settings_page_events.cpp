#include "app/workspace/settings_page_events.h"

#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "gui/exec/channel.h"
#include "platform/log.h"

#include <algorithm>

namespace vumo::app {

namespace {

constexpr char const* log_target = "vumo_app::workspace::settings_panel";

char const* report_thread_name(ReportAction action)
{
    switch (action) {
    case ReportAction::Copy:
        return "report-copy";
    case ReportAction::Email:
        return "report-email";
    case ReportAction::Save:
        return "report-save";
    }
    return "report-copy";
}

void start_pick(gui::App& app, std::shared_ptr<SettingsPageHost> const& host, PickKind kind)
{
    auto request = pick_request(kind, settings_store(app).read(app).settings, host->places(), host->native_window());
    auto [tx, rx] = gui::channel<PickResult>();
    bool const started = settings_page_workers(app).spawn("pick-file",
        [tx = std::move(tx), picker = host->file_picker(), request = std::move(request)] { tx.send(picker(request)); });
    if (!started)
        return;
    app.spawn([rx = std::move(rx), weak = std::weak_ptr(host), kind](gui::AsyncApp app) -> gui::Task<void> {
           auto next = rx.recv();
           auto answer = co_await next;
           auto host = weak.lock();
           if (!answer || !host)
               co_return;
           if (!*answer) {
               VUMO_LOG_WARN(log_target, "file dialog failed: {}", answer->error().to_string());
               co_return;
           }
           if (auto const& path = **answer)
               apply_picked_file(app, *host, kind, *path);
       })
        .detach();
}

void start_report(gui::App& app, std::shared_ptr<SettingsPageHost> const& host, SettingsPanelEvent::Report const& event)
{
    ReportRequest request { event.action, settings_store(app).read(app).settings, event.title, std::nullopt };
    if (event.action == ReportAction::Save)
        request.folder = downloads_folder(host->places());
    auto [tx, rx] = gui::channel<std::string>();
    bool const started = settings_page_workers(app).spawn(report_thread_name(event.action),
        [tx = std::move(tx), worker = host->report_worker(), request = std::move(request)] {
            tx.send(worker(request));
        });
    if (!started)
        return;
    app.spawn(
           [rx = std::move(rx), weak = std::weak_ptr(host), action = event.action](gui::AsyncApp) -> gui::Task<void> {
               auto next = rx.recv();
               auto outcome = co_await next;
               if (auto host = weak.lock(); host && outcome)
                   host->report_finished(action, std::move(*outcome));
           })
        .detach();
}

} // namespace

std::optional<std::pair<std::string, std::string>> split_parent(std::string_view path)
{
    auto const trimmed = path.substr(0, path.find_last_not_of("\\/") + 1);
    auto const slash = trimmed.find_last_of("\\/");
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto const name = trimmed.substr(slash + 1);
    auto parent = trimmed.substr(0, slash);
    if (name.empty())
        return std::nullopt;
    // A drive root keeps its separator: the parent of C:\a is C:\.
    if (parent.size() == 2 && parent[1] == ':')
        parent = trimmed.substr(0, slash + 1);
    if (parent.empty())
        return std::nullopt;
    return std::pair(std::string(parent), std::string(name));
}

PickRequest pick_request(
    PickKind kind, Settings const& settings, std::vector<KnownFolderPlace> const& places, void* owner)
{
    PickRequest request;
    request.owner = owner;
    switch (kind) {
    case PickKind::BackgroundPicture:
        request.title = translate_or_key("settings.background_pick_title");
        request.filter_name = translate_or_key("settings.filter_images");
        request.patterns = "*.png;*.jpg;*.jpeg;*.jfif;*.gif;*.bmp;*.webp;*.tif;*.tiff";
        if (settings.background_image) {
            if (auto split = split_parent(*settings.background_image))
                request.folder = split->first;
        }
        break;
    case PickKind::OpenWithProgram:
        request.title = translate_or_key("openwith.pick_title");
        request.filter_name = translate_or_key("openwith.filter");
        request.patterns = "*.exe";
        break;
    case PickKind::SettingsImport:
        request.title = translate_or_key("backup.pick_title");
        request.filter_name = translate_or_key("backup.filter");
        request.patterns = "*.json";
        request.folder = downloads_folder(places);
        break;
    }
    return request;
}

void apply_picked_file(gui::App& app, SettingsPageHost& host, PickKind kind, std::string const& path)
{
    switch (kind) {
    case PickKind::BackgroundPicture:
        update_settings(app, [&](Settings& settings) { settings.background_image = path; });
        break;
    case PickKind::OpenWithProgram:
        update_settings(app, [&](Settings& settings) {
            if (std::ranges::none_of(
                    settings.open_with_extra, [&](Path const& entry) { return same_path(entry, path); }))
                settings.open_with_extra.push_back(path);
        });
        break;
    case PickKind::SettingsImport:
        spawn_settings_import(app, path, host.settings_page().value_or(gui::WeakEntity<BackupPanel> {}));
        break;
    }
    host.redraw();
}

void handle_file_pick(gui::App& app, std::shared_ptr<SettingsPageHost> const& host, SettingsPanelEvent const& event)
{
    struct {
        gui::App& app;
        std::shared_ptr<SettingsPageHost> const& host;

        void operator()(SettingsPanelEvent::Dismiss const&) const { host->dismiss_settings_page(); }
        void operator()(SettingsPanelEvent::Reveal const& reveal) const
        {
            auto split = split_parent(reveal.path);
            if (!split)
                return;
            host->dismiss_settings_page();
            host->go_to_location(split->first, { split->second });
        }
        void operator()(SettingsPanelEvent::PickFile const& pick) const { start_pick(app, host, pick.kind); }
        void operator()(SettingsPanelEvent::OpenWhatsNew const& open) const
        {
            if (open.version)
                update_settings(app, [&](Settings& settings) { settings.whats_new_previewed = open.version; });
            host->open_whats_new(open.version);
        }
        void operator()(SettingsPanelEvent::ExportSettings const&) const
        {
            start_settings_export(app, host->places(), host->settings_page().value_or(gui::WeakEntity<BackupPanel> {}));
        }
        void operator()(SettingsPanelEvent::Report const& report) const { start_report(app, host, report); }
        void operator()(SettingsPanelEvent::EditLayout const&) const
        {
            host->close_settings_page_tab();
            host->start_layout_edit();
        }
    } visitor { app, host };
    std::visit(visitor, event.value);
}

} // namespace vumo::app
