// The hidden-item settings from settings.json to a listing: what the document says at start, and
// every change of the store after it, decide what the next listing of a folder leaves out.

#include "app/settings/hidden_items.h"

#include "app/settings/settings_document.h"
#include "app/tests/file_helpers.h"
#include "core/fs/windows_file_system.h"
#include "core/model/item_state.h"
#include "core/service/listing.h"
#include "gui/test/test_app.h"
#include "platform/handle.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vumo;
using namespace vumo::app;
using namespace std::chrono_literals;
using gui::test::TestApp;

namespace {

// Puts the process-wide rules back as the test found them.
struct HiddenRulesGuard {
    bool protected_items = core::show_protected.load();
    bool dotfiles = core::hide_dotfiles.load();
    ~HiddenRulesGuard() { core::apply_hidden_item_settings(protected_items, dotfiles); }
};

void make_file(std::string const& path, DWORD attributes)
{
    UniqueFile const file(
        CreateFileW(to_wide_nul(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr));
    EXPECT_TRUE(file) << path;
}

// Lists `folder` through the listing service and gives the names it shows, sorted.
class Lister {
public:
    Lister()
        : m_loader(core::new_listing_loader(core::local_file_system(), [this](core::ListingMessage message) {
            std::lock_guard lock(m_lock);
            if (auto* listed = std::get_if<core::ListingMessage::FolderListed>(&message.value);
                listed && listed->complete)
                m_done[listed->request_id] = *listed->entries;
            m_changed.notify_all();
        }))
    {
    }

    std::vector<std::string> names(std::string const& folder, bool show_hidden)
    {
        uint64_t const id = m_loader.start_listing(folder, { {}, show_hidden, false, false });
        std::unique_lock lock(m_lock);
        if (!m_changed.wait_for(lock, 30s, [&] { return m_done.contains(id); })) {
            ADD_FAILURE() << "no listing of " << folder;
            return {};
        }
        std::vector<std::string> names;
        for (auto const& entry : m_done[id])
            names.push_back(entry.name.to_string());
        std::ranges::sort(names);
        return names;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<uint64_t, core::EntryVector> m_done;
    core::ListingLoader m_loader;
};

bool wait_until_loaded(TestApp& app, gui::Entity<SettingsStore> const& store)
{
    for (int i = 0; i < 1000 && !store.read(app).loaded; ++i) {
        app.run_until_parked();
        std::this_thread::sleep_for(10ms);
    }
    return store.read(app).loaded;
}

} // namespace

TEST(HiddenItemSettings, TheDocumentAtStartAndEveryLaterChangeDecideTheNextListing)
{
    HiddenRulesGuard guard;
    core::apply_hidden_item_settings(false, false);
    vumo::test::TempDir folder;
    make_file(folder.join("a.txt"), FILE_ATTRIBUTE_NORMAL);
    make_file(folder.join("hidden"), FILE_ATTRIBUTE_HIDDEN);
    make_file(folder.join("protected"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);

    vumo::test::TempDir data;
    auto const path = data.join("settings.json");
    app::test::write_text(path, "{\"hide_dotfiles\": true}");
    TestApp app;
    auto const store = init_settings_store(app, path);
    follow_hidden_item_settings(app, store);
    ASSERT_TRUE(wait_until_loaded(app, store));

    // Wine gives every dot-named file the hidden attribute itself, so a dot-named item is asked
    // of the listing's own rule, with the rules as they stand, rather than listed.
    auto dot_names_hidden = [] { return core::is_hidden_by_settings(FILE_ATTRIBUTE_NORMAL, ".env", false); };
    Lister lister;
    using Names = std::vector<std::string>;
    EXPECT_TRUE(dot_names_hidden());
    EXPECT_EQ(lister.names(folder.path(), false), (Names { "a.txt" }));
    EXPECT_EQ(lister.names(folder.path(), true), (Names { "a.txt", "hidden" }));

    struct {
        char const* name;
        std::function<void(Settings&)> change;
        bool dot_names_hidden;
        Names hidden_items_shown;
    } const cases[] = {
        { "dot names shown", [](Settings& s) { s.hide_dotfiles = false; }, false, { "a.txt", "hidden" } },
        { "protected items shown", [](Settings& s) { s.show_protected = true; }, false,
            { "a.txt", "hidden", "protected" } },
        { "both back",
            [](Settings& s) {
                s.show_protected = false;
                s.hide_dotfiles = true;
            },
            true, { "a.txt", "hidden" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        update_settings(app, c.change);
        app.run_until_parked();
        EXPECT_EQ(dot_names_hidden(), c.dot_names_hidden);
        EXPECT_EQ(lister.names(folder.path(), false), (Names { "a.txt" }));
        EXPECT_EQ(lister.names(folder.path(), true), c.hidden_items_shown);
    }

    // The change reached the document too, for the next start.
    app.advance_clock(settings_save_delay);
    store.update(app, [](SettingsStore& s, gui::Context<SettingsStore>&) { s.save_threads.join_all(); });
    EXPECT_EQ(app::test::read_text(path), *settings_document_text(store.read(app).settings));
}
