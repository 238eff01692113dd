#include "app/settings/settings_store.h"

#include "app/settings/settings_document.h"
#include "app/tests/file_helpers.h"
#include "gui/test/test_app.h"
#include "platform/latch.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;
using gui::test::TestApp;
using vumo::app::test::exists;
using vumo::app::test::read_text;
using vumo::app::test::write_text;

namespace {

void join_writers(gui::App& app, gui::Entity<SettingsStore> const& store)
{
    store.update(app, [](SettingsStore& s, gui::Context<SettingsStore>&) { s.save_threads.join_all(); });
}

std::string document(Settings const& settings) { return *settings_document_text(settings); }

// Runs the UI loop until the loader's late result has been installed (the loader is a real
// thread); false after 10 s.
bool wait_until_loaded(TestApp& app, gui::Entity<SettingsStore> const& store)
{
    for (int i = 0; i < 1000 && !store.read(app).loaded; ++i) {
        app.run_until_parked();
        std::this_thread::sleep_for(10ms);
    }
    return store.read(app).loaded;
}

size_t files_named_like(std::string const& folder, std::string_view prefix)
{
    size_t count = 0;
    for (auto const& item : std::filesystem::directory_iterator(app::test::fs_path(folder)))
        count += item.path().filename().string().starts_with(prefix);
    return count;
}

} // namespace

TEST(SettingsStore, WithoutAFileServesDefaultsAndWritesTheWholeDocumentHalfASecondAfterTheLastChange)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("Vumo\\settings.json"); // the folder is made by the first save
    TestApp app;
    auto store = init_settings_store(app, path);
    // A missing file is found within the wait on a calm machine; a busy one may install it late.
    ASSERT_TRUE(wait_until_loaded(app, store));
    EXPECT_TRUE(store.read(app).first_run);
    EXPECT_EQ(store.read(app).settings, default_settings());

    // Two changes 100 ms apart give one write, 500 ms after the second.
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Dark; });
    app.run_until_parked();
    app.advance_clock(100ms);
    update_settings(app, [](Settings& s) { s.ui_scale = 125; });
    app.run_until_parked();
    app.advance_clock(499ms);
    join_writers(app, store);
    EXPECT_FALSE(exists(path));
    app.advance_clock(1ms);
    join_writers(app, store);
    EXPECT_EQ(read_text(path), document(store.read(app).settings));
    EXPECT_EQ(store.read(app).write_state->written_generation.with_locked([](uint64_t g) { return g; }), 2u);
    EXPECT_FALSE(exists(path + ".tmp"));
    EXPECT_FALSE(exists(dir.join("Vumo\\settings.json.tmp")));
}

TEST(SettingsStore, AnUnreadableDocumentIsCopiedAsideAndReplacedOnlyByTheNextSave)
{
    struct {
        char const* name;
        std::string text;
    } const cases[] = {
        { "broken syntax", "{\"theme\": \"dark\"," },
        { "a key given twice", "{\"theme\": \"dark\", \"theme\": \"light\"}" },
        { "a refused value", "{\"ui_scale\": -1}" },
        { "not UTF-8", "{\"font\": \"\xff\xfe\"}" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        vumo::test::TempDir dir;
        auto const path = dir.join("settings.json");
        write_text(path, c.text);
        TestApp app;
        auto store = init_settings_store(app, path);
        ASSERT_TRUE(wait_until_loaded(app, store));
        EXPECT_FALSE(store.read(app).first_run);
        EXPECT_EQ(store.read(app).settings, default_settings());
        // The copy holds the user's document; the document itself is still in place.
        ASSERT_EQ(files_named_like(dir.path(), "settings.json.unreadable-"), 1u);
        for (auto const& item : std::filesystem::directory_iterator(app::test::fs_path(dir.path()))) {
            if (item.path().filename().string().starts_with("settings.json.unreadable-")) {
                EXPECT_EQ(read_text(item.path().string()), c.text);
            }
        }
        EXPECT_EQ(read_text(path), c.text);

        update_settings(app, [](Settings& s) { s.show_hidden = true; });
        app.run_until_parked();
        app.advance_clock(settings_save_delay);
        join_writers(app, store);
        EXPECT_EQ(read_text(path), document(store.read(app).settings));
    }
}

TEST(SettingsStore, ASlowLoadIsInstalledLaterAndKeepsTheFoldersVisitedMeanwhileOnTop)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("settings.json");
    vumo::Latch release(1);
    SettingsLoader slow = [&](std::string const&) {
        release.wait();
        Settings loaded = default_settings();
        loaded.theme = ThemeChoice::Light;
        loaded.recent = { "C:\\old" };
        return LoadedSettings { loaded, false };
    };
    TestApp app;
    auto const before = std::chrono::steady_clock::now();
    auto store = init_settings_store(app, path, slow);
    auto const waited = std::chrono::steady_clock::now() - before;
    EXPECT_LT(waited, 1s); // 60 ms, with room for a slow machine
    EXPECT_FALSE(store.read(app).loaded);

    // Changes before the install are seen at once but not saved.
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Dark; });
    update_settings(app, [](Settings& s) { push_recent(s, "C:\\visited"); });
    EXPECT_EQ(store.read(app).settings.theme, ThemeChoice::Dark);
    app.run_until_parked();
    app.advance_clock(settings_save_delay);
    EXPECT_FALSE(store.read(app).save_task);

    release.count_down();
    ASSERT_TRUE(wait_until_loaded(app, store));
    auto const& installed = store.read(app).settings;
    EXPECT_EQ(installed.theme, ThemeChoice::Light);
    EXPECT_EQ(installed.recent, (std::vector<Path> { "C:\\visited", "C:\\old" }));
    EXPECT_EQ(store.read(app).previous_last_folder, "C:\\old");

    // The merge changed the loaded record, so it is saved.
    app.run_until_parked();
    app.advance_clock(settings_save_delay);
    join_writers(app, store);
    EXPECT_EQ(read_text(path), document(store.read(app).settings));
}

TEST(SettingsStore, AnEqualChangeNeitherNotifiesNorSaves)
{
    vumo::test::TempDir dir;
    TestApp app;
    auto store = init_settings_store(app, dir.join("settings.json"));
    // Before the load is installed, changes are neither announced the same way nor saved.
    ASSERT_TRUE(wait_until_loaded(app, store));
    int notices = 0;
    auto observation = app.observe(store, [&](auto const&, gui::App&) { ++notices; });
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::System; });
    app.run_until_parked();
    EXPECT_EQ(notices, 0);
    EXPECT_FALSE(store.read(app).save_task);
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Light; });
    app.run_until_parked();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store.read(app).save_task);
}

TEST(SettingsStore, QuittingWritesAPendingChangeAndNothingElse)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("settings.json");
    {
        TestApp app;
        (void)init_settings_store(app, path);
        app.quit(); // nothing pending
        EXPECT_FALSE(exists(path));
    }
    TestApp app;
    auto store = init_settings_store(app, path);
    ASSERT_TRUE(wait_until_loaded(app, store));
    update_settings(app, [](Settings& s) { s.font = "Noto Sans"; });
    app.run_until_parked();
    app.advance_clock(200ms);
    app.quit();
    EXPECT_EQ(read_text(path), document(store.read(app).settings));
    // The cancelled delayed write never runs.
    app.advance_clock(1s);
    join_writers(app, store);
    EXPECT_EQ(store.read(app).write_state->written_generation.with_locked([](uint64_t g) { return g; }), 1u);
}

TEST(SettingsStore, AStaleSnapshotNeverOverwritesANewerOne)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("settings.json");
    SettingsWriteState state;
    Settings newer = default_settings();
    newer.font = "newer";
    Settings older = default_settings();
    older.font = "older";
    write_settings_if_newer(state, path, newer, 2);
    write_settings_if_newer(state, path, older, 1);
    EXPECT_EQ(read_text(path), document(newer));

    // A write that fails keeps the generation, so the next change writes everything again.
    vumo::test::TempDir blocked;
    blocked.write_file("file", "x");
    SettingsWriteState failing;
    write_settings_if_newer(failing, blocked.join("file\\settings.json"), newer, 1);
    EXPECT_EQ(failing.written_generation.with_locked([](uint64_t g) { return g; }), 0u);
}

TEST(SettingsStore, WithoutAPathNothingIsReadOrWritten)
{
    vumo::test::TempDir dir;
    TestApp app;
    auto store = settings_store(app); // made on first use
    EXPECT_FALSE(store.read(app).path);
    update_settings(app, [](Settings& s) { s.theme = ThemeChoice::Dark; });
    app.run_until_parked();
    app.advance_clock(1s);
    app.quit();
    EXPECT_EQ(store.read(app).settings.theme, ThemeChoice::Dark);
    EXPECT_FALSE(store.read(app).loaded);
    EXPECT_FALSE(store.read(app).save_task);
}

TEST(SettingsStore, RecentFoldersStayDistinctAndAtMostFifty)
{
    Settings settings = default_settings();
    for (int i = 0; i < 60; ++i)
        push_recent(settings, "C:\\f" + std::to_string(i));
    ASSERT_EQ(settings.recent.size(), recent_limit);
    EXPECT_EQ(settings.recent.front(), "C:\\f59");
    // Another spelling of the same folder moves it to the front instead of adding it.
    push_recent(settings, "C:/f30/");
    EXPECT_EQ(settings.recent.size(), recent_limit);
    EXPECT_EQ(settings.recent.front(), "C:/f30/");
    EXPECT_EQ(std::ranges::count_if(settings.recent, [](Path const& p) { return same_path(p, "C:\\f30"); }), 1);

    struct {
        char const* a;
        char const* b;
        bool same;
    } const cases[] = {
        { "C:\\a\\b", "C:/a/b/", true },
        { "C:\\a\\\\b", "C:\\a\\b", true },
        { "C:\\A", "C:\\a", false },
        { "\\\\server\\share", "\\\\server\\share\\", true },
        { "\\a", "a", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(same_path(c.a, c.b), c.same);
    }
}

TEST(SettingsStore, RebuiltRecordsKeepTheUnknownKeysOfTheOnesTheyReplace)
{
    Settings settings = default_settings();
    RemotePlace first { "sftp://a", std::nullopt, {} };
    first.rest.insert("newer_key", 7);
    first.rest.insert("shared", "old");
    settings.remote_places = { RemotePlace { "sftp://b", {}, {} }, first, RemotePlace { "sftp://a", {}, {} } };
    RemotePlace again { "sftp://a", "C:\\key", {} };
    again.rest.insert("shared", "new");
    remember_remote_place(settings, again);
    ASSERT_EQ(settings.remote_places.size(), 2u);
    auto const& front = settings.remote_places.front();
    EXPECT_EQ(front.key_file, "C:\\key");
    ASSERT_EQ(front.rest.size(), 2u);
    EXPECT_EQ(front.rest.members()[0].key, "shared");
    EXPECT_EQ(front.rest.find("shared")->as_string(), "new");
    EXPECT_EQ(front.rest.find("newer_key")->as_unsigned(), 7u);
    EXPECT_EQ(settings.remote_places[1].url, "sftp://b");
}

TEST(SettingsStore, AnOlderDocumentIsInstalledAndItsUnknownKeysWrittenBackAfterTheKnownOnes)
{
    vumo::test::TempDir dir;
    auto const path = dir.join("settings.json");
    // Written by an older version: no version, a byte-order mark, and a key this one does not know.
    write_text(
        path, "\xEF\xBB\xBF{\"theme\": \"dark\", \"recent\": [\"C:\\\\last\"], \"from_newer\": [1, {\"a\": null}]}");
    TestApp app;
    auto store = init_settings_store(app, path);
    ASSERT_TRUE(wait_until_loaded(app, store));
    auto const& settings = store.read(app).settings;
    EXPECT_EQ(settings.theme, ThemeChoice::Dark);
    EXPECT_EQ(settings.version, settings_version);
    EXPECT_EQ(store.read(app).previous_last_folder, "C:\\last");
    EXPECT_FALSE(store.read(app).first_run);
    // Nothing changed on install, so nothing is written until a setting changes; then the
    // unknown key is written back after the known ones.
    EXPECT_FALSE(store.read(app).save_task);
    update_settings(app, [](Settings& s) { s.show_hidden = true; });
    app.run_until_parked();
    app.advance_clock(settings_save_delay);
    join_writers(app, store);
    auto const text = read_text(path);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with("\"from_newer\": [\n    1,\n    {\n      \"a\": null\n    }\n  ]\n}")) << *text;
}
