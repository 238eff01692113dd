// The reset confirmation drawn over the Settings page: opened from the reset-all row, its texts,
// its buttons and Escape acting on the store, and the texts it builds for a page.

#include "app/workspace/settings_panel/reset_view.h"

#include "app/commands/default_bindings.h"
#include "app/settings/settings_store.h"
#include "app/workspace/settings_panel/backup/backup_section_view.h"
#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/motion/motion.h"
#include "ui/tests/gallery.h"
#include "ui/theme/colors.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

void change_settings(gui::App& app, std::function<void(Settings&)> const& change) { update_settings(app, change); }

Settings const& store_settings(gui::App& app) { return settings_store(app).read(app).settings; }

// The page reduced to the reset-all row, its count taken from the store on every frame, with the
// confirmation over it.
gui::AnyElement page_view(gui::Window& window, gui::App& app, gui::Entity<BackupPanel> const& backup,
    gui::Entity<ResetPanel> const& reset, gui::FocusHandle const& page_focus, std::function<void()> export_first = {})
{
    auto actions = std::make_shared<BackupSectionActions>();
    actions->open_reset_confirmation
        = [reset, &window, &app](uint8_t page) { open_reset_confirmation(app, window, reset, page); };
    BackupSectionContext const context { backup, {}, page_focus,
        changed_settings(store_settings(app), all_settings_pages).size(), std::move(actions),
        reset.read(app).reset_all_focus };
    auto page = gui::div()
                    .id("page")
                    .relative()
                    .size_full()
                    .track_focus(page_focus)
                    .flex()
                    .flex_col()
                    .bg(ui::to_hsla(ui::window_background_color()))
                    .text_color(ui::to_hsla(ui::text_color()))
                    .child(reset_all_row_view(context));
    if (auto note = render_reset_note(app, reset))
        std::move(page).child(std::move(*note));
    if (auto dialog = render_reset_dialog(window, app, reset, std::move(export_first)))
        std::move(page).child(std::move(*dialog));
    return gui::into_any_element(std::move(page));
}

// Dialogs close at once unless a test asks for their leave animation.
struct MotionGuard {
    explicit MotionGuard(bool on) { ui::set_animations_enabled(on); }
    ~MotionGuard() { ui::set_animations_enabled(true); }
    MotionGuard(MotionGuard const&) = delete;
    MotionGuard& operator=(MotionGuard const&) = delete;
};

struct PageFixture {
    explicit PageFixture(bool motion = false)
        : motion(motion)
        , backup(app.make<BackupPanel>([](gui::Context<BackupPanel>&) { return BackupPanel {}; }))
        , reset(app.make<ResetPanel>([](gui::Context<ResetPanel>&) { return ResetPanel {}; }))
        , window(
              app,
              [this](gui::Window& window, gui::App& app) {
                  return page_view(window, app, backup, reset, page, [this] { ++exports; });
              },
              gui::WindowOptions { .viewport = { 720, 520 } })
    {
        gui::bind_keys(app, workspace_bindings());
        window.settle();
    }

    bool drew(std::string_view text) const
    {
        for (auto const* run : window.renderer().scene().all<gui::GlyphRun>())
            if (run->text() == text)
                return true;
        return false;
    }
    bool has(std::string_view id) const { return window.find(id).has_value(); }

    MotionGuard motion;
    ui::test::LookGuard guard;
    gui::test::TestApp app;
    gui::Entity<BackupPanel> backup;
    gui::Entity<ResetPanel> reset;
    gui::FocusHandle page;
    int exports = 0;
    gui::test::TestWindow window;
};

TEST(ResetDialog, TheResetAllRowOpensTheConfirmationWhoseButtonsAndEscapeActOnTheStore)
{
    PageFixture f;
    change_settings(f.app, [](Settings& s) {
        s.theme = ThemeChoice::Dark;
        s.font = "Segoe UI";
        s.show_hidden = true;
        s.autostart = true; // kept on a reset of everything
    });
    f.window.settle();
    EXPECT_TRUE(f.drew("3 settings differ from the default"));
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    Settings const changed = store_settings(f.app);

    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    ASSERT_TRUE(f.has("settings-reset-dialog"));
    EXPECT_EQ(f.window.focused_id(), "settings-reset-dialog");
    for (auto text : { "Reset 3 settings to their defaults?", "Theme", "Dark", "Font", "Segoe UI", "Show hidden items",
             "On", "Cancel", "Reset" })
        EXPECT_TRUE(f.drew(text)) << text;
    EXPECT_FALSE(f.has("settings-reset-more"));

    // Cancel, and Escape, close it and change nothing; the focus goes back to the button.
    ASSERT_TRUE(f.window.simulate_click("settings-reset-cancel"));
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    EXPECT_EQ(f.window.focused_id(), "settings-reset-all");
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    ASSERT_TRUE(f.window.simulate_keystrokes("escape"));
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    EXPECT_TRUE(store_settings(f.app) == changed);
    // So does the offer to export first, which starts the export.
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    ASSERT_TRUE(f.window.simulate_click("settings-reset-export"));
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    EXPECT_EQ(f.exports, 1);
    EXPECT_TRUE(store_settings(f.app) == changed);

    // Reset puts back the listed settings and keeps the undo.
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    ASSERT_TRUE(f.window.simulate_click("settings-reset-confirm"));
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    Settings expected = default_settings();
    expected.autostart = true;
    EXPECT_TRUE(store_settings(f.app) == expected);
    EXPECT_TRUE(f.drew("Every setting is at its default"));
    EXPECT_TRUE(f.drew("Reset 3 settings"));
    EXPECT_EQ(f.window.focused_id(), "settings-reset-undo");

    // The note's undo puts them back, and goes.
    ASSERT_TRUE(f.window.simulate_click("settings-reset-undo"));
    EXPECT_TRUE(store_settings(f.app) == changed);
    EXPECT_FALSE(f.has("settings-reset-note"));
    EXPECT_EQ(f.window.focused_id(), "settings-reset-all");
    EXPECT_TRUE(f.drew("3 settings differ from the default"));
}

TEST(ResetDialog, AClosedDialogAnimatesOutWithItsValuesAndAnswersNothing)
{
    PageFixture f(true);
    change_settings(f.app, [](Settings& s) { s.theme = ThemeChoice::Dark; });
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    f.app.advance_clock(std::chrono::milliseconds(400));
    f.window.settle();
    ASSERT_TRUE(f.window.simulate_click("settings-reset-confirm"));
    EXPECT_EQ(store_settings(f.app).theme, ThemeChoice::System);

    // Still in sight for its leave, with the value it had; its buttons are out of reach.
    EXPECT_TRUE(f.has("settings-reset-dialog"));
    EXPECT_TRUE(f.drew("Dark"));
    for (auto id : { "settings-reset-cancel", "settings-reset-export" })
        (void)f.window.simulate_click(id);
    (void)f.window.simulate_keystrokes("escape");
    EXPECT_EQ(f.exports, 0);
    ASSERT_TRUE(f.reset.read(f.app).reset_undo);

    f.app.advance_clock(std::chrono::milliseconds(150));
    f.window.settle();
    EXPECT_FALSE(f.has("settings-reset-dialog"));
    EXPECT_EQ(store_settings(f.app).theme, ThemeChoice::System);
}

TEST(ResetDialog, ManyChangedSettingsAreNamedUpToFiveAndCounted)
{
    PageFixture f;
    change_settings(f.app, [](Settings& s) {
        s.show_hidden = s.hide_dotfiles = s.show_protected = s.single_click = s.group_rows = s.details_tree = true;
        s.folder_sizes = false;
    });
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    EXPECT_TRUE(f.drew("Reset 7 settings to their defaults?"));
    EXPECT_TRUE(f.has("settings-reset-row#4"));
    EXPECT_FALSE(f.has("settings-reset-row#5"));
    EXPECT_TRUE(f.drew("and 2 more"));
}

TEST(ResetDialog, APageResetNamesItsSettings)
{
    auto rows_changed = [](int count) {
        Settings settings = default_settings();
        bool* flags[]
            = { &settings.show_hidden, &settings.hide_dotfiles, &settings.show_protected, &settings.network_thumbnails,
                  &settings.single_click, &settings.show_checkboxes, &settings.double_click_up };
        for (int i = 0; i < count; ++i)
            *flags[i] = true;
        return settings;
    };
    struct {
        int changed;
        std::string_view title;
        std::string_view message;
        std::string_view more;
    } const cases[] = {
        { 1, "Reset 1 setting on Browsing?", "These go back to their defaults: Show hidden items.", "" },
        { 5, "Reset 5 settings on Browsing?",
            "These go back to their defaults: Show hidden items, Treat names starting with a dot as hidden, Show "
            "protected system files, Thumbnails on network locations, Open items with a single click.",
            "" },
        { 6, "Reset 6 settings on Browsing?",
            "These go back to their defaults: Show hidden items, Treat names starting with a dot as hidden, Show "
            "protected system files, Thumbnails on network locations, Open items with a single click and 1 more.",
            " and 1 more" },
        { 7, "Reset 7 settings on Browsing?",
            "These go back to their defaults: Show hidden items, Treat names starting with a dot as hidden, Show "
            "protected system files, Thumbnails on network locations, Open items with a single click and 2 more.",
            " and 2 more" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.changed);
        Settings const settings = rows_changed(c.changed);
        ResetPrompt const prompt { changed_settings(settings, 2), gui::FocusHandle {}, 2 };
        auto const texts = reset_dialog_texts(prompt, settings);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.message, c.message);
        EXPECT_EQ(texts.more, c.more);
        ASSERT_EQ(texts.rows.size(), std::min(c.changed, 5));
        EXPECT_EQ(texts.rows[0].name, "Show hidden items");
        EXPECT_EQ(texts.rows[0].value, "On");
    }
}

TEST(ResetDialog, TheNoteCountsOneResetSetting)
{
    PageFixture f;
    change_settings(f.app, [](Settings& s) { s.confirm_recycle = true; });
    ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
    EXPECT_TRUE(f.drew("Reset 1 setting to its default?"));
    ASSERT_TRUE(f.window.simulate_click("settings-reset-confirm"));
    EXPECT_TRUE(f.drew("Reset 1 setting"));
    EXPECT_FALSE(store_settings(f.app).confirm_recycle);
}

// The confirmation over the page, in every look.
TEST(ResetDialog, Gallery)
{
    MotionGuard const still(false);
    for (ui::test::Look const& look : ui::test::gallery_looks()) {
        SCOPED_TRACE(look.name);
        ui::test::LookGuard guard(look);
        gui::test::TestApp app;
        auto backup = app.make<BackupPanel>([](gui::Context<BackupPanel>&) { return BackupPanel {}; });
        auto reset = app.make<ResetPanel>([](gui::Context<ResetPanel>&) { return ResetPanel {}; });
        gui::FocusHandle page;
        update_settings(app, [](Settings& s) {
            s.theme = ThemeChoice::Dark;
            s.accent = AccentChoice::custom(0x0E8A8A);
            s.background_image = "C:\\Users\\a\\Pictures\\A long name of a picture of the mountains.jpg";
            s.default_view = ViewMode::Icons;
            s.default_icon_size = icon_size_extra_large;
            s.show_hidden = true;
            s.tab_layout = TabLayout::Horizontal;
            s.verify_copies = true;
        });
        ui::test::GalleryWindow window(app,
            [&](gui::Window& window, gui::App& app) { return page_view(window, app, backup, reset, page, [] {}); },
            { 720, 520 });
        auto const button = window.bounds_of("settings-reset-all");
        ASSERT_TRUE(button);
        window.click({ button->origin.x + button->size.width / 2, button->origin.y + button->size.height / 2 });
        std::string const path = window.save(fmt::format("settings-reset-{}", look.name));
        EXPECT_FALSE(path.starts_with("(not saved")) << path;
        for (auto id :
            { "settings-reset-confirm", "settings-reset-cancel", "settings-reset-export", "settings-reset-more" }) {
            auto const bounds = window.bounds_of(id);
            ASSERT_TRUE(bounds) << id;
            EXPECT_LE(bounds->origin.y + bounds->size.height, 520) << id;
        }

        // Confirmed: the note with its undo.
        auto const confirm = window.bounds_of("settings-reset-confirm");
        window.click({ confirm->origin.x + confirm->size.width / 2, confirm->origin.y + confirm->size.height / 2 });
        EXPECT_TRUE(window.bounds_of("settings-reset-undo"));
        EXPECT_FALSE(window.bounds_of("settings-reset-dialog"));
        std::string const note = window.save(fmt::format("settings-reset-note-{}", look.name));
        EXPECT_FALSE(note.starts_with("(not saved")) << note;
    }
}

} // namespace
