#include "app/workspace/settings_page_events.h"

#include "app/settings/settings_store.h"
#include "gui/test/test_app.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;
using gui::test::TestApp;

namespace {

class FakeHost final : public SettingsPageHost {
public:
    std::vector<std::string> log;
    std::vector<KnownFolderPlace> known;
    PickResult answer = std::optional<std::string>();
    std::vector<PickRequest> requests; // what the picker was asked, on its thread
    std::mutex requests_lock;
    std::optional<gui::WeakEntity<BackupPanel>> page;

    void dismiss_settings_page() override { log.push_back("dismiss"); }
    void go_to_location(std::string const& folder, std::vector<std::string> const& select) override
    {
        log.push_back("go " + folder + " select " + select.at(0));
    }
    std::vector<KnownFolderPlace> places() override { return known; }
    void* native_window() override { return nullptr; }
    std::optional<gui::WeakEntity<BackupPanel>> settings_page() override { return page; }
    FilePicker file_picker() override
    {
        return [this, answer = answer](PickRequest const& request) -> PickResult {
            std::lock_guard lock(requests_lock);
            requests.push_back(request);
            return answer;
        };
    }
    void open_whats_new(std::optional<std::string> const& version) override
    {
        log.push_back("whats new " + version.value_or("-"));
    }
    ReportWorker report_worker() override
    {
        return [](ReportRequest const& request) {
            return "report " + std::to_string(int(request.action)) + " " + request.folder.value_or("-");
        };
    }
    void report_finished(ReportAction, std::string outcome) override { log.push_back(outcome); }
    void close_settings_page_tab() override { log.push_back("close tab"); }
    void start_layout_edit() override { log.push_back("edit layout"); }
    void redraw() override { log.push_back("redraw"); }
};

// Runs the UI loop until `done` holds (workers are real threads); false after 10 s.
template<class F> bool run_until(TestApp& app, F done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        app.run_until_parked();
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

} // namespace

TEST(SettingsPageEvents, RevealDismissAndLayoutGoToTheWorkspace)
{
    TestApp app;
    auto host = std::make_shared<FakeHost>();
    struct {
        SettingsPanelEvent event;
        std::vector<std::string> log;
    } const cases[] = {
        { { SettingsPanelEvent::Dismiss {} }, { "dismiss" } },
        { { SettingsPanelEvent::Reveal { "C:\\Users\\a\\Downloads\\s.json" } },
            { "dismiss", "go C:\\Users\\a\\Downloads select s.json" } },
        { { SettingsPanelEvent::Reveal { "C:\\s.json" } }, { "dismiss", "go C:\\ select s.json" } },
        { { SettingsPanelEvent::Reveal { "C:\\" } }, {} }, // a bare root has no last component
        { { SettingsPanelEvent::EditLayout {} }, { "close tab", "edit layout" } },
        { { SettingsPanelEvent::OpenWhatsNew { std::nullopt } }, { "whats new -" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.log.empty() ? "nothing" : c.log.back());
        host->log.clear();
        handle_file_pick(app, host, c.event);
        EXPECT_EQ(host->log, c.log);
    }
    handle_file_pick(app, host, { SettingsPanelEvent::OpenWhatsNew { "1.4.0" } });
    EXPECT_EQ(settings_store(app).read(app).settings.whats_new_previewed, "1.4.0");
}

TEST(SettingsPageEvents, PickedFilesChangeTheSettingsOnlyWhenTheyDiffer)
{
    TestApp app;
    auto host = std::make_shared<FakeHost>();
    auto store = settings_store(app);
    int notices = 0;
    auto observation = app.observe(store, [&](auto const&, gui::App&) { ++notices; });

    // A program already in the Open with list (spelled with another separator) is not added again.
    host->answer = std::optional<std::string>("C:\\Tools\\edit.exe");
    for (int i = 0; i < 2; ++i) {
        handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::OpenWithProgram } });
        ASSERT_TRUE(run_until(app, [&] { return std::ranges::count(host->log, "redraw") == i + 1; }));
    }
    host->answer = std::optional<std::string>("C:/Tools/edit.exe/");
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::OpenWithProgram } });
    ASSERT_TRUE(run_until(app, [&] { return std::ranges::count(host->log, "redraw") == 3; }));
    EXPECT_EQ(store.read(app).settings.open_with_extra, std::vector<Path> { "C:\\Tools\\edit.exe" });
    EXPECT_EQ(notices, 1);

    // The same background picture twice changes the record once; the second dialog starts in its folder.
    host->answer = std::optional<std::string>("D:\\pictures\\sea.jpg");
    for (int i = 0; i < 2; ++i) {
        handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::BackgroundPicture } });
        ASSERT_TRUE(run_until(app, [&] { return std::ranges::count(host->log, "redraw") == 4 + i; }));
    }
    EXPECT_EQ(store.read(app).settings.background_image, "D:\\pictures\\sea.jpg");
    EXPECT_EQ(notices, 2);
    ASSERT_EQ(host->requests.size(), 5u);
    EXPECT_EQ(host->requests[3].folder, std::nullopt);
    EXPECT_EQ(host->requests[4].folder, "D:\\pictures");
    EXPECT_EQ(host->requests[4].patterns, "*.png;*.jpg;*.jpeg;*.jfif;*.gif;*.bmp;*.webp;*.tif;*.tiff");

    // A cancelled or failed dialog changes nothing.
    host->answer = std::optional<std::string>();
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::BackgroundPicture } });
    host->answer = Error::from_kind(ErrorKind::Other, "the picker could not start");
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::BackgroundPicture } });
    ASSERT_TRUE(run_until(app, [&] {
        std::lock_guard lock(host->requests_lock);
        return host->requests.size() == 7;
    }));
    app.run_until_parked();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(std::ranges::count(host->log, "redraw"), 5);
}

TEST(SettingsPageEvents, TheImportPickerAndTheReportStartInDownloadsWhenThereIsOne)
{
    TestApp app;
    auto host = std::make_shared<FakeHost>();
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::SettingsImport } });
    handle_file_pick(app, host, { SettingsPanelEvent::Report { ReportAction::Save, {} } });
    ASSERT_TRUE(run_until(app, [&] { return std::ranges::count(host->log, "report 2 -") == 1; }));
    host->known = { { known_folder_downloads, "C:\\Users\\a\\Downloads" } };
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::SettingsImport } });
    handle_file_pick(app, host, { SettingsPanelEvent::Report { ReportAction::Save, {} } });
    ASSERT_TRUE(run_until(app, [&] { return std::ranges::count(host->log, "report 2 C:\\Users\\a\\Downloads") == 1; }));
    ASSERT_TRUE(run_until(app, [&] {
        std::lock_guard lock(host->requests_lock);
        return host->requests.size() == 2;
    }));
    // Each picker runs on a thread of its own, so the two requests may arrive in either order.
    std::ranges::sort(host->requests, {}, &PickRequest::folder);
    EXPECT_EQ(host->requests[0].folder, std::nullopt);
    EXPECT_EQ(host->requests[1].folder, "C:\\Users\\a\\Downloads");
    EXPECT_EQ(host->requests[1].title, "Choose a Vumo settings file");
    EXPECT_EQ(host->requests[1].patterns, "*.json");
}

// The backup events reach the open page: an export into the pane's Downloads folder and an
// import of the chosen file each leave their status there; a failed dialog is only logged.
TEST(SettingsPageEvents, ExportAndAChosenImportReportOnTheOpenPageAndAFailedDialogIsLogged)
{
    TestApp app;
    vumo::test::TempDir downloads;
    auto host = std::make_shared<FakeHost>();
    host->known = { { known_folder_downloads, downloads.path() } };
    auto panel = app.make<BackupPanel>([](gui::Context<BackupPanel>&) { return BackupPanel {}; });
    host->page = panel.downgrade();
    auto status = [&] { return panel.read(app).status ? panel.read(app).status->text() : std::string(); };

    handle_file_pick(app, host, { SettingsPanelEvent::ExportSettings {} });
    ASSERT_TRUE(run_until(app, [&] { return !status().empty(); }));
    EXPECT_TRUE(status().starts_with("Exported: " + downloads.path() + "\\")) << status();

    downloads.write_file("old.json", "{\"vumo_settings_export\": 1, \"font\": \"Old\"}");
    host->answer = std::optional<std::string>(downloads.join("old.json"));
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::SettingsImport } });
    ASSERT_TRUE(run_until(app, [&] { return status().starts_with("Imported"); }));
    EXPECT_EQ(status(), "Imported settings from “old.json”");
    EXPECT_EQ(settings_store(app).read(app).settings.font, "Old");

    vumo::test::LogCapture log;
    host->answer = Error::from_kind(ErrorKind::Other, "Class not registered");
    handle_file_pick(app, host, { SettingsPanelEvent::PickFile { PickKind::SettingsImport } });
    ASSERT_TRUE(run_until(app, [&] { return !log.starting_with("file dialog failed: ").empty(); }));
    auto const warnings = log.starting_with("file dialog failed: ");
    EXPECT_EQ(warnings.front().target, "vumo_app::workspace::settings_panel");
    EXPECT_NE(warnings.front().message.find("Class not registered"), std::string::npos);
    EXPECT_EQ(warnings.front().level, log::Level::Warn);
    EXPECT_EQ(status(), "Imported settings from “old.json”");
}
