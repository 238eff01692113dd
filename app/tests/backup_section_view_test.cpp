// The backup and reset section drawn: its texts, element ids and colours in each state, the
// group opening and closing, clicks on its controls reaching their actions, the import path field
// and the pictures of every look.

#include "app/workspace/settings_panel/backup/backup_section_view.h"

#include "app/commands/default_bindings.h"
#include "app/prefs/ui_theme.h"
#include "app/settings/settings_store.h"
#include "app/workspace/settings_panel/rows.h"
#include "gui/element/div.h"
#include "gui/keys/app_keymap.h"
#include "gui/scene/scene.h"
#include "gui/test/test_app.h"
#include "gui/test/test_window.h"
#include "ui/tests/gallery.h"
#include "ui/text_input/text_input.h"
#include "ui/theme/colors.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

gui::Rgba rgba(uint32_t rgb, float opacity = 1) { return ui::with_alpha(ui::unpack(ui::PackedColor(rgb)), opacity); }

void expect_colour(gui::Rgba got, gui::Rgba want)
{
    EXPECT_NEAR(got.r, want.r, 0.01f);
    EXPECT_NEAR(got.g, want.g, 0.01f);
    EXPECT_NEAR(got.b, want.b, 0.01f);
    EXPECT_NEAR(got.a, want.a, 0.01f);
}

// The Settings page reduced to the section: the group above the reset-all row, in a column 640
// wide, with the page's focus on the column.
struct SectionFixture {
    explicit SectionFixture(StyleSnapshot style = {}, size_t changed = 0)
        : panel(app.make<BackupPanel>(new_backup_panel))
        , context { panel, style, gui::FocusHandle {}, changed,
            std::make_shared<BackupSectionActions const>(BackupSectionActions {
                [this](SettingsPanelEvent event) { events.push_back(std::move(event)); },
                [this](uint8_t page) { confirmations.push_back(page); },
            }) }
        , window(app, [this](gui::Window& window, gui::App& app) {
            return gui::into_any_element(gui::div()
                                             .id("page")
                                             .track_focus(context.page)
                                             .w(gui::px(640))
                                             .flex()
                                             .flex_col()
                                             .gap(gui::px(8))
                                             .text_color(ui::to_hsla(ui::text_color()))
                                             .child(backup_section_view(window, app, context))
                                             .child(reset_all_row_view(context)));
        })
    {
        gui::bind_keys(app, text_input_bindings());
    }

    std::string import_path() const { return ui::text_input_value(panel.read(app).import_field.read(app)); }

    void set_status(std::optional<BackupStatus> status, bool open = true)
    {
        panel.update(app, [&](BackupPanel& p, gui::Context<BackupPanel>& cx) {
            p.status = std::move(status);
            if (open)
                p.open_groups.insert("backup");
            cx.notify();
        });
        window.settle();
    }

    gui::Scene const& scene() const { return window.renderer().scene(); }
    // The first glyph run whose text starts with `text`.
    gui::GlyphRun const* run(std::string_view text) const
    {
        for (auto const* r : scene().all<gui::GlyphRun>())
            if (r->text().starts_with(text))
                return r;
        return nullptr;
    }
    // Every text drawn, in paint order: a wrapped paragraph reads as one text.
    std::string drawn() const
    {
        std::string all;
        for (auto const* r : scene().all<gui::GlyphRun>())
            all += std::string(r->text()) + "|";
        return all;
    }
    bool has(std::string_view id) const { return window.find(id).has_value(); }

    ui::test::LookGuard guard;
    gui::test::TestApp app;
    gui::Entity<BackupPanel> panel;
    std::vector<SettingsPanelEvent> events;
    std::vector<uint8_t> confirmations;
    BackupSectionContext context;
    gui::test::TestWindow window;
};

TEST(BackupSectionView, TheClosedGroupShowsItsHeaderAndAClickOnItOpensAndClosesIt)
{
    StyleSnapshot scaled;
    scaled.ui_scale = 125;
    SectionFixture f(scaled);
    ui::theme_state().set_ui_scale(125);
    f.window.window().refresh();
    f.window.settle();

    // The description breaks into lines beside the summary rather than running under it.
    EXPECT_TRUE(f.run("Back up settings"));
    EXPECT_NE(f.drawn().find("|Move your settings to another computer or |restore them|"), std::string::npos)
        << f.drawn();
    auto const* summary = f.run("Export · Import");
    ASSERT_TRUE(summary);
    EXPECT_FLOAT_EQ(summary->font_size(), 15);
    auto const& light = ui::light_palette();
    expect_colour(summary->color, ui::with_alpha(light.text, light.secondary_text));
    EXPECT_FALSE(f.has("backup-export"));
    EXPECT_EQ(f.scene().all<gui::Icon>().size(), 2u); // the group's icon and its chevron

    ASSERT_TRUE(f.window.simulate_click("backup"));
    EXPECT_TRUE(f.panel.read(f.app).open_groups.contains("backup"));
    for (auto id : { "backup-export", "backup-browse", "backup-import-path" })
        EXPECT_TRUE(f.has(id)) << id;
    EXPECT_FALSE(f.has("backup-note"));
    for (auto text : { "Export", "All settings and favorites, not open tabs", "Export to Downloads", "Import",
             "Browse…", "Path to the .json file" })
        EXPECT_TRUE(f.run(text)) << text;
    // The summary line stays while the group is open.
    EXPECT_TRUE(f.run("Export · Import"));

    ASSERT_TRUE(f.window.simulate_click("backup"));
    EXPECT_FALSE(f.panel.read(f.app).open_groups.contains("backup"));
    EXPECT_FALSE(f.has("backup-export"));
}

TEST(BackupSectionView, TheNoteIsDrawnInItsStatusColourWithItsButton)
{
    StyleSnapshot style;
    style.accent = { 0x1e5f7a, 0xffffff, 0x7ab8d4, 0x101010 };
    auto const previous = std::make_shared<Settings const>(default_settings());
    auto const& light = ui::light_palette();
    struct {
        char const* name;
        BackupStatus status;
        char const* text;
        gui::Rgba colour;
        char const* button;
        char const* absent;
    } const cases[] = {
        { "exported", { BackupStatus::Exported { "C:\\d\\s.json" } }, "Exported: C:\\d\\s.json", rgba(0x1e5f7a),
            "backup-reveal", "backup-undo" },
        { "imported", { BackupStatus::Imported { previous, "s.json" } }, "Imported settings from “s.json”",
            rgba(0x1e5f7a), "backup-undo", "backup-reveal" },
        { "undone", { BackupStatus::Undone {} }, "Restored the settings from before the import",
            ui::with_alpha(light.text, light.secondary_text), nullptr, "backup-undo" },
        { "failed", { BackupStatus::Failed { "Couldn't export: disk full" } }, "Couldn't export: disk full",
            rgba(0xc4314b), nullptr, "backup-reveal" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SectionFixture f(style);
        f.set_status(c.status);
        ASSERT_TRUE(f.has("backup-note"));
        auto const* note = f.run(c.text);
        ASSERT_TRUE(note);
        expect_colour(note->color, c.colour);
        EXPECT_FLOAT_EQ(note->font_size(), 12);
        if (c.button) {
            EXPECT_TRUE(f.window.find("backup-note", c.button));
        }
        EXPECT_FALSE(f.has(c.absent));
    }

    // A second export replaces an Imported note, and its undo goes with it.
    SectionFixture f(style);
    f.set_status(BackupStatus { BackupStatus::Imported { previous, "s.json" } });
    ASSERT_TRUE(f.has("backup-undo"));
    f.set_status(BackupStatus { BackupStatus::Exported { "C:\\d\\t.json" } });
    EXPECT_FALSE(f.has("backup-undo"));
    EXPECT_TRUE(f.run("Exported: C:\\d\\t.json"));
}

TEST(BackupSectionView, TheResetRowSaysHowManySettingsDifferAndIsDisabledWhenNone)
{
    auto const& light = ui::light_palette();
    struct {
        size_t changed;
        char const* description;
        bool enabled;
    } const cases[] = {
        { 0, "Every setting is at its default", false },
        { 1, "1 setting differs from the default", true },
        { 12, "12 settings differ from the default", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.changed);
        SectionFixture f({}, c.changed);
        EXPECT_TRUE(f.run("Reset all to defaults"));
        EXPECT_TRUE(f.run(c.description));
        auto const* label = f.run("Reset…");
        ASSERT_TRUE(label);
        if (c.enabled)
            expect_colour(label->color, light.text);
        else
            expect_colour(label->color, ui::with_alpha(light.text, light.faint_text));
        ASSERT_TRUE(f.window.simulate_click("settings-reset-all"));
        EXPECT_EQ(f.confirmations, c.enabled ? std::vector<uint8_t> { 255 } : std::vector<uint8_t> {});
    }
}

TEST(BackupSectionView, ClicksOnTheButtonsReachTheSectionsActions)
{
    SectionFixture f;
    f.set_status(BackupStatus { BackupStatus::Exported { "C:\\Users\\a\\Downloads\\s.json" } });
    for (auto id : { "backup-export", "backup-browse", "backup-reveal" })
        ASSERT_TRUE(f.window.simulate_click(id)) << id;
    ASSERT_EQ(f.events.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<SettingsPanelEvent::ExportSettings>(f.events[0].value));
    auto const* pick = std::get_if<SettingsPanelEvent::PickFile>(&f.events[1].value);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->kind, PickKind::SettingsImport);
    auto const* reveal = std::get_if<SettingsPanelEvent::Reveal>(&f.events[2].value);
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->path, "C:\\Users\\a\\Downloads\\s.json");

    // Undo puts back the settings from before the import and says so.
    Settings previous = default_settings();
    previous.font = "before";
    f.set_status(BackupStatus { BackupStatus::Imported { std::make_shared<Settings const>(previous), "s.json" } });
    ASSERT_TRUE(f.window.simulate_click("backup-undo"));
    EXPECT_EQ(settings_store(f.app).read(f.app).settings.font, "before");
    EXPECT_TRUE(f.run("Restored the settings from before the import"));
    EXPECT_FALSE(f.has("backup-undo"));
}

TEST(BackupSectionView, TheImportFieldTakesTypingAndHandsTheKeyboardBackOnEnterOrEscape)
{
    StyleSnapshot style;
    style.accent = { 0x1e5f7a, 0xffffff, 0x7ab8d4, 0x101010 };
    publish_ui_theme(style, false);
    SectionFixture f(style);
    f.set_status(std::nullopt);

    auto border = [&] {
        auto const field = f.window.find("backup-import-path");
        EXPECT_TRUE(field);
        for (auto const* quad : f.scene().all<gui::Quad>())
            if (field && quad->bounds == field->bounds)
                return quad->border_color;
        ADD_FAILURE() << "no frame";
        return gui::Rgba {};
    };
    gui::Rgba const resting = border();
    ASSERT_TRUE(f.window.simulate_click("backup-import-path"));
    EXPECT_EQ(f.window.focused_id(), "text-input");
    expect_colour(border(), ui::accent_ring_color());
    EXPECT_NE(resting, border());

    f.window.simulate_text("C:\\d\\é");
    ASSERT_TRUE(f.window.simulate_keystrokes("backspace s"));
    f.window.simulate_text(".json");
    EXPECT_EQ(f.import_path(), "C:\\d\\s.json");
    EXPECT_TRUE(f.run("C:\\d\\s.json"));

    // Escape keeps the text and gives the keyboard back to the page.
    ASSERT_TRUE(f.window.simulate_keystrokes("escape"));
    EXPECT_EQ(f.window.focused_id(), "page");
    EXPECT_EQ(f.import_path(), "C:\\d\\s.json");
    expect_colour(border(), resting);

    // Enter imports the path: the field empties, and the page has the keyboard again.
    ASSERT_TRUE(f.window.simulate_click("backup-import-path"));
    ASSERT_TRUE(f.window.simulate_keystrokes("enter"));
    EXPECT_EQ(f.import_path(), "");
    EXPECT_EQ(f.window.focused_id(), "page");
    EXPECT_TRUE(f.run("Path to the .json file"));
}

// The open group with an export's note above the reset row, in every look.
TEST(BackupSectionView, Gallery)
{
    for (ui::test::Look const& look : ui::test::gallery_looks()) {
        SCOPED_TRACE(look.name);
        ui::test::LookGuard guard(look);
        gui::test::TestApp app;
        auto panel = app.make<BackupPanel>([](gui::Context<BackupPanel>& cx) {
            BackupPanel made = new_backup_panel(cx);
            made.open_groups = { "backup" };
            made.status
                = BackupStatus { BackupStatus::Exported { "C:\\Users\\a\\Downloads\\Vumo settings 2026-03-07.json" } };
            return made;
        });
        StyleSnapshot style;
        style.dark = look.dark;
        style.gray = look.gray;
        style.ui_scale = look.ui_scale;
        BackupSectionContext const context { panel, style, gui::FocusHandle {}, 3,
            std::make_shared<BackupSectionActions const>() };
        ui::test::GalleryWindow window(app,
            [&](gui::Window& window, gui::App& app) {
                return gui::into_any_element(gui::div()
                                                 .size_full()
                                                 .p(gui::px(ui::scaled_px(16)))
                                                 .flex()
                                                 .flex_col()
                                                 .gap(gui::px(ui::scaled_px(8)))
                                                 .bg(ui::to_hsla(ui::window_background_color()))
                                                 .text_color(ui::to_hsla(ui::text_color()))
                                                 .child(backup_section_view(window, app, context))
                                                 .child(reset_all_row_view(context)));
            },
            { 720, 460 });
        std::string const path = window.save(fmt::format("settings-backup-{}", look.name));
        EXPECT_FALSE(path.starts_with("(not saved")) << path;
        // Everything fits: the note's button and the reset row are inside the picture.
        for (auto id : { "backup-reveal", "settings-reset-all" }) {
            auto const bounds = window.bounds_of(id);
            ASSERT_TRUE(bounds) << id;
            EXPECT_LE(bounds->origin.y + bounds->size.height, 460) << id;
        }
    }
}

} // namespace
