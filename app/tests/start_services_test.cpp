// What the application start-up does for the services that come later: which of them each kind
// of start calls, in which order and with which threads and lines; the followers that carry a
// setting over only when it changed; and the small real jobs of the probes, the frame log, the
// saved remote places and the saved passwords.

#include "app/platform/shortcuts.h"
#include "app/settings/legacy_tools.h"
#include "app/settings/settings_store.h"
#include "app/start/app_startup.h"
#include "app/start/frame_log.h"
#include "app/start/probes.h"
#include "app/start/small_stores.h"
#include "app/tests/file_helpers.h"
#include "core/location/remote_address.h"
#include "gui/test/test_app.h"
#include "platform/environment.h"
#include "platform/locked.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using gui::test::TestApp;

// Records each call: those on the UI thread in order, those on worker threads apart (their order
// is the threads').
class RecordingServices final : public StartServices {
public:
    std::vector<std::string> ui_calls;
    Locked<std::vector<std::string>> thread_calls;

    bool thread_called(std::string const& call, std::chrono::milliseconds limit = 5s)
    {
        for (auto deadline = std::chrono::steady_clock::now() + limit;;) {
            bool const found = thread_calls.with_locked(
                [&](std::vector<std::string> const& calls) { return std::ranges::count(calls, call) > 0; });
            if (found || std::chrono::steady_clock::now() > deadline)
                return found;
            std::this_thread::sleep_for(10ms);
        }
    }
    size_t thread_count(std::string const& call)
    {
        return thread_calls.with_locked(
            [&](std::vector<std::string> const& calls) { return size_t(std::ranges::count(calls, call)); });
    }

    Result<void> set_tray_icon(bool shown) override
    {
        ui_calls.push_back(shown ? "tray icon on" : "tray icon off");
        return {};
    }
    void install_tray_menu_builder() override { ui_calls.push_back("tray menu"); }
    void start_takeover(Settings const&) override { ui_calls.push_back("takeover"); }
    void follow_win_e_hook(Settings const&) override { ui_calls.push_back("win-e hook"); }
    void apply_settings_change(Settings const&) override { ui_calls.push_back("apply settings"); }
    void on_global_hotkey(Settings const&, HotKeyState&) override { ui_calls.push_back("hot key"); }
    void follow_start_menu_setting(bool, bool) override { ui_calls.push_back("start menu"); }
    void follow_taskbar_pins_setting(Settings const&, bool) override { ui_calls.push_back("taskbar pins"); }
    std::optional<FolderHandler> new_folder_handler(bool allowed) override
    {
        ui_calls.push_back("new folder handler");
        return allowed ? std::optional(FolderHandler { .executable = "vumo.exe" }) : std::nullopt;
    }
    GlobalSearch create_global_search(std::optional<std::string> index_file, std::vector<std::string> skipped,
        std::vector<std::string> excluded) override
    {
        ui_calls.push_back("global search");
        return StartServices::create_global_search(std::move(index_file), std::move(skipped), std::move(excluded));
    }
    void start_portable_device_watch() override { ui_calls.push_back("device watch"); }
    // No window of ours may answer the system's device broadcasts meant for other test programs.
    void watch_device_notices(DeviceNotifyContext) override { }
    void set_update_route(std::string const& route) override { ui_calls.push_back("update route " + route); }

    void write_autostart_entry(bool on) override { thread(on ? "autostart on" : "autostart off"); }
    void update_jump_list(JumpListInputs const& inputs) override
    {
        thread(fmt::format("jump list, {} recent", inputs.recent.size()));
    }
    void write_folder_handler(FolderHandler const&, Receiver<FolderHandlerPair> pairs) override
    {
        while (auto pair = pairs.recv())
            thread(fmt::format("folder handler {} {}", pair->open_folders_in_vumo, pair->win_e_opens_vumo));
    }
    void serve_machine_com_class(FolderHandler const&, Sender<MachineClassEvent>) override { thread("machine class"); }

private:
    void thread(std::string call)
    {
        thread_calls.with_locked([&](std::vector<std::string>& calls) { calls.push_back(std::move(call)); });
    }
};

std::vector<std::string> threads_since(size_t before)
{
    auto const all = started_thread_names();
    return { all.begin() + static_cast<std::ptrdiff_t>(before), all.end() };
}

// A start with the settings and the small stores in a temporary roaming folder.
struct StartFixture {
    vumo::test::TempDir roaming;
    vumo::test::EnvVarGuard appdata { "APPDATA", roaming.path() };
    TestApp app;
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>();

    bool wait_until_loaded()
    {
        auto const store = settings_store(app);
        for (int i = 0; i < 1000 && !store.read(app).loaded; ++i) {
            app.run_until_parked();
            std::this_thread::sleep_for(10ms);
        }
        app.run_until_parked();
        return store.read(app).loaded;
    }
};

TEST(StartServices, EachKindOfStartCallsItsServicesInOrder)
{
    StartEnvironment const standalone { .folder_handler_allowed = true, .local_data_dir = "C:\\data" };
    struct {
        char const* name;
        StartEnvironment environment;
        bool resident;
        bool bench;
        std::vector<std::string> calls;
        std::vector<std::string> threads;
        std::vector<std::string> lines;
    } const cases[] = {
        { "standalone start", standalone, false, false,
            { "device watch", "takeover", "hot key", "new folder handler", "start menu", "global search" },
            { "wpd", "remote-cache-prune", "device-notify", "folder-handler", "jump-list", "update-cleanup",
                "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" },
            {} },
        { "resident copy", standalone, true, false,
            { "device watch", "tray menu", "tray icon on", "takeover", "hot key", "new folder handler", "start menu",
                "global search" },
            { "wpd", "remote-cache-prune", "device-notify", "machine-com-class", "folder-handler", "jump-list",
                "update-cleanup", "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" },
            { "notification area icon added" } },
        { "resident copy with VUMO_NO_TRAY", { .no_tray = true, .folder_handler_allowed = true }, true, false,
            { "device watch", "takeover", "hot key", "new folder handler", "start menu", "global search" },
            { "wpd", "remote-cache-prune", "device-notify", "machine-com-class", "folder-handler", "jump-list",
                "update-cleanup", "shell-host-prewarm", "bin-usage-warm", "menu-icons-load" },
            {} },
        { "folder handler not allowed, installed copy", { .installed_copy = true }, false, false,
            { "device watch", "takeover", "hot key", "new folder handler", "global search" },
            { "wpd", "remote-cache-prune", "device-notify", "jump-list", "update-cleanup", "shell-host-prewarm",
                "bin-usage-warm", "menu-icons-load" },
            {} },
        { "portable copy", { .portable = true, .win_e_hook = true }, false, false,
            { "device watch", "takeover", "hot key", "global search" },
            { "wpd", "remote-cache-prune", "device-notify", "update-cleanup", "shell-host-prewarm", "bin-usage-warm",
                "menu-icons-load" },
            { "portable: no startup shortcut", "portable: no folder handler registration",
                "portable: no Start menu shortcut" } },
        { "benchmark run", standalone, true, true, {}, { "wpd", "remote-cache-prune" }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::test::LogCapture log("info");
        StartFixture fixture;
        auto const before = started_thread_names().size();
        AppStart start;
        start.resident = c.resident;
        if (c.bench)
            start.bench_run = BenchRun {};
        start_app_after_probes(std::move(start), fixture.app, fixture.services, c.environment);

        // What the closure itself called; a late settings load calls the followers again later.
        auto calls = fixture.services->ui_calls;
        std::erase_if(calls, [](std::string const& call) { return call.starts_with("update route"); });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(threads_since(before), c.threads);
        std::vector<std::string> lines;
        for (auto const& record : log.records()) {
            if (record.message.starts_with("portable:") || record.message.starts_with("notification area"))
                lines.push_back(record.message);
        }
        EXPECT_EQ(lines, c.lines);

        // Every start has its stores, the hub's tables and its first window.
        auto& app = fixture.app;
        EXPECT_EQ(small_store<ShelfStore>(app).read(app).file.has_value(), !c.bench);
        EXPECT_EQ(small_store<FolderViewStore>(app).read(app).file.has_value(), !c.bench);
        ASSERT_TRUE(app.has_global<StartTablesGlobal>());
        EXPECT_TRUE(app.global<StartTablesGlobal>().tables.remote_files->remote());
        EXPECT_EQ(app.has_global<GlobalSearch>(), !c.bench);
        app.run_until_parked();
        ASSERT_EQ(app.test_platform().windows().size(), 1u);
        EXPECT_EQ(app.test_platform().active_window(), app.test_platform().windows().front());
    }
}

TEST(StartServices, TheComputerSearchFindsItsIndexInTheLocalDataFolder)
{
    StartFixture fixture;
    start_app_after_probes(AppStart {}, fixture.app, fixture.services, { .local_data_dir = "C:\\data" });
    EXPECT_EQ(fixture.app.global<GlobalSearch>().index_file, "C:\\data\\index.bin");

    StartFixture without;
    start_app_after_probes(AppStart {}, without.app, without.services, {});
    EXPECT_FALSE(without.app.global<GlobalSearch>().index_file);
}

// The followers wait for the loaded settings and then act on changes only.
TEST(StartServices, FollowersCarryOverOnlyWhatChanged)
{
    StartFixture fixture;
    AppStart start;
    start.resident = true;
    start_app_after_probes(std::move(start), fixture.app, fixture.services,
        { .win_e_hook = true, .folder_handler_allowed = true, .local_data_dir = "C:\\data" });
    ASSERT_TRUE(fixture.wait_until_loaded());
    auto& services = *fixture.services;
    // Loaded: the folder handler gets its first pair and the jump list its inputs; autostart is off
    // and was never on, so nothing is written for it.
    EXPECT_TRUE(services.thread_called("folder handler false false"));
    EXPECT_TRUE(services.thread_called("jump list, 0 recent"));
    EXPECT_TRUE(std::ranges::count(services.ui_calls, "update route ") > 0);

    services.ui_calls.clear();
    update_settings(fixture.app, [](Settings& s) {
        s.autostart = true;
        s.open_folders_in_vumo = true;
        s.tray_icon = false;
    });
    fixture.app.run_until_parked();
    EXPECT_TRUE(services.thread_called("autostart on"));
    EXPECT_TRUE(services.thread_called("folder handler true false"));
    for (char const* call : { "tray icon off", "takeover", "win-e hook", "apply settings", "hot key" }) {
        SCOPED_TRACE(call);
        EXPECT_EQ(std::ranges::count(services.ui_calls, call), 1);
    }

    // A change none of them follows.
    services.ui_calls.clear();
    update_settings(fixture.app, [](Settings& s) { s.show_hidden = true; });
    fixture.app.run_until_parked();
    EXPECT_EQ(std::ranges::count(services.ui_calls, "tray icon off"), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(services.thread_count("autostart on"), 1u);
    EXPECT_EQ(services.thread_count("folder handler true false"), 1u);
    EXPECT_EQ(services.thread_count("jump list, 0 recent"), 1u);
}

TEST(StartServices, AutostartIsWrittenWhenItChangesAndAtFirstOnlyWhenOn)
{
    struct {
        char const* name;
        std::vector<bool> values;
        std::vector<std::optional<bool>> written;
    } const cases[] = {
        { "off from the start", { false, false }, { std::nullopt, std::nullopt } },
        { "on from the start", { true, true }, { true, std::nullopt } },
        { "turned on, then off", { false, true, false }, { std::nullopt, true, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutFollower follower;
        std::vector<std::optional<bool>> written;
        for (bool value : c.values)
            written.push_back(follower.next(value));
        EXPECT_EQ(written, c.written);
    }
}

// Waits for the "start-menu" thread; the limit is far beyond what the thread needs, so that a
// loaded machine does not fail the test.
template<class F> bool becomes(F holds)
{
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        if (holds())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}
bool becomes_absent(std::string const& path)
{
    return becomes([&] { return GetFileAttributesW(to_wide_nul(path).c_str()) == INVALID_FILE_ATTRIBUTES; });
}
// A shortcut to the running program.
bool becomes_shortcut(std::string const& path)
{
    return becomes([&] {
        auto const target = resolve_shortcut(path);
        return target && core::location_lookup_key(target->path) == core::location_lookup_key(executable_path());
    });
}

TEST(StartServices, TheStartMenuShortcutFollowsTheSettingButIsNeverRemovedAtStart)
{
    vumo::test::TempDir roaming;
    vumo::test::EnvVarGuard appdata("APPDATA", roaming.path());
    std::string const link = start_menu_shortcut_path(roaming.path());
    roaming.write_file("Microsoft\\Windows\\Start Menu\\Programs\\Vumo.lnk", "made by an earlier run");

    StartServices services;
    // Not loaded yet, then off at the first look: a start removes nothing.
    services.follow_start_menu_setting(true, false);
    services.follow_start_menu_setting(false, true);
    services.follow_start_menu_setting(true, true);
    ASSERT_TRUE(becomes_shortcut(link));
    services.follow_start_menu_setting(false, true);
    EXPECT_TRUE(becomes_absent(link));
    services.follow_start_menu_setting(true, true);
    EXPECT_TRUE(becomes_shortcut(link));
}

TEST(StartServices, TheFolderHandlerNeedsAnInstalledNonPortableCopyWithoutTestVariables)
{
    EXPECT_TRUE(folder_handler_allowed(false, false, false));
    EXPECT_FALSE(folder_handler_allowed(true, false, false));
    EXPECT_FALSE(folder_handler_allowed(false, true, false));
    EXPECT_FALSE(folder_handler_allowed(false, false, true));

    vumo::test::LogCapture log("info");
    EXPECT_FALSE(default_start_services()->new_folder_handler(false));
    EXPECT_EQ(log.starting_with("folder handler: disabled by the environment").size(), 1u);
}

// A variable counts as set whatever its value, the empty one included.
TEST(StartServices, TheEnvironmentCountsVariablesThatAreSetEvenWhenEmpty)
{
    {
        vumo::test::EnvVarGuard no_tray("VUMO_NO_TRAY", "");
        vumo::test::EnvVarGuard hook("VUMO_WIN_E_HOOK", "");
        vumo::test::EnvVarGuard frames("VUMO_FRAME_LOG", "C:\\frames.tsv");
        vumo::test::EnvVarGuard no_handler("VUMO_NO_FOLDER_HANDLER", "");
        auto const facts = read_start_environment();
        EXPECT_TRUE(facts.no_tray);
        EXPECT_TRUE(facts.win_e_hook);
        EXPECT_EQ(facts.frame_log, "C:\\frames.tsv");
        EXPECT_FALSE(facts.folder_handler_allowed);
    }
    vumo::test::EnvVarGuard no_tray("VUMO_NO_TRAY", std::nullopt);
    vumo::test::EnvVarGuard hook("VUMO_WIN_E_HOOK", std::nullopt);
    vumo::test::EnvVarGuard frames("VUMO_FRAME_LOG", std::nullopt);
    auto const facts = read_start_environment();
    EXPECT_FALSE(facts.no_tray);
    EXPECT_FALSE(facts.win_e_hook);
    EXPECT_FALSE(facts.frame_log);
}

TEST(StartServices, TheUpdateRouteChangesOnlyWhenItDiffers)
{
    auto services = default_start_services();
    services->set_update_route("https://example.org/releases");
    EXPECT_EQ(update_route(), "https://example.org/releases");
    services->set_update_route("");
    EXPECT_EQ(update_route(), "");
}

TEST(StartServices, SavedRemotePlacesThatDoNotParseAreSkipped)
{
    Settings settings;
    settings.remote_places = {
        { .url = "sftp://alice@Server.example/home", .key_file = "C:\\keys\\id_ed25519" },
        { .url = "not an address" },
        { .url = std::string("sftp://bob@host\xff") },
        { .url = "https://dav.example:8443/files" },
    };
    settings.insecure_http = { "http://nas.local:8080/share", "::garbage::", "http://printer" };
    HubPlaceOptions hub;
    apply_saved_remote_places(hub, settings);
    std::map<std::string, std::optional<std::string>> const key_files {
        { "sftp://alice@server.example/home", "C:\\keys\\id_ed25519" },
        { "https://dav.example:8443/files", std::nullopt },
    };
    EXPECT_EQ(hub.key_files, key_files);
    EXPECT_EQ(hub.insecure_http, (std::set<std::string> { "http://nas.local:8080", "http://printer" }));
}

TEST(StartServices, TheIconProbeAnswersFromTheTypesClass)
{
    std::map<std::wstring, std::wstring> const registry {
        { L".txt", L"txtfile" },
        { L"txtfile\\DefaultIcon", L"%SystemRoot%\\system32\\imageres.dll,-102" },
        { L".own", L"" },
        { L".own\\DefaultIcon", L"C:\\own.exe,0" },
        { L".bare", L"bareclass" },
    };
    auto const read = [&](std::wstring const& key) -> std::optional<std::wstring> {
        auto const found = registry.find(key);
        return found == registry.end() ? std::nullopt : std::optional(found->second);
    };
    auto [requests, incoming] = channel<std::string>();
    auto [notices, noticed] = channel<ProbeNotice>();
    for (char const* extension : { "txt", "own", "bare", "none" })
        requests.send(extension);
    requests = {};
    Locked<IconCache> cache;
    probe_type_icons(std::move(incoming), std::move(notices), cache, read);

    cache.with_locked([](IconCache const& c) {
        EXPECT_EQ(c.answers.at("txt"), "%SystemRoot%\\system32\\imageres.dll,-102");
        EXPECT_EQ(c.answers.at("own"), "C:\\own.exe,0");
        EXPECT_EQ(c.answers.at("bare"), std::nullopt);
        EXPECT_EQ(c.answers.at("none"), std::nullopt);
    });
    int signals = 0;
    while (noticed.try_recv())
        ++signals;
    EXPECT_EQ(signals, 2) << "one signal for each icon found";
}

// The media probes start once per process, each on its own installed queue.
TEST(StartServices, TheMediaProbesStartOnce)
{
    auto [notices, noticed] = channel<ProbeNotice>();
    auto const before = started_thread_names().size();
    start_media_probes(notices);
    EXPECT_EQ(threads_since(before), (std::vector<std::string> { "icon-probe", "thumb-handler-probe" }));
    auto const* icons = icon_probe_requests();
    ASSERT_TRUE(icons && thumbnail_handler_requests());

    start_media_probes(notices);
    EXPECT_EQ(threads_since(before).size(), 2u) << "a second start-up starts no second worker";
    EXPECT_EQ(icon_probe_requests(), icons);
    EXPECT_TRUE(icons->send("txt")) << "the worker holds the queue's receiving end";
}

TEST(StartServices, TheFrameLogWriterWritesItsHeaderAndEachRecordAsALine)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("frames.tsv");
    dir.write_file("frames.tsv", "an older log that is replaced");
    auto [records, incoming] = channel<std::string>();
    records.send("0.00\t0.00\t1.25");
    records.send("16.67\t16.67\t0.90");
    records = {};
    run_frame_log_writer(path, std::move(incoming));
    EXPECT_EQ(test::read_text(path), "t_ms\tinterval_ms\tcpu_ms\n0.00\t0.00\t1.25\n16.67\t16.67\t0.90\n");

    // A file that cannot be created ends the writer without harm.
    auto [more, rest] = channel<std::string>();
    more.send("1.00\t0.00\t0.10");
    run_frame_log_writer(dir.join("missing\\folder\\frames.tsv"), std::move(rest));
}

TEST(StartServices, SavedPasswordsAreWrittenReadAndRemoved)
{
    auto const store = windows_credentials();
    std::string const target = fmt::format("vumo-test/{}/sftp://alice@server", GetCurrentProcessId());
    ASSERT_TRUE(store->remove(target));
    auto const missing = store->read(target);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    std::string const secret = std::string("p\xC3\xA4ss", 5) + std::string(1, '\0') + "word";
    ASSERT_TRUE(store->write(target, { .user = "alice", .secret = secret }));
    auto const found = store->read(target);
    ASSERT_TRUE(found && *found);
    EXPECT_EQ((*found)->user, "alice");
    EXPECT_EQ((*found)->secret, secret);

    ASSERT_TRUE(store->remove(target));
    auto const gone = store->read(target);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(*gone);
}

} // namespace
} // namespace vumo::app
