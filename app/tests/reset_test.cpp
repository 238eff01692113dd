// Resets from the Settings page followed on a fake store and page: the prompt of a page or of
// every page, its confirmation and cancel, the undo of the last reset, and the reset of one row.

#include "app/workspace/settings_panel/reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

// The store's record with a count of the writes that changed it, whether the page has a popup
// open, where the focus went and how often the page was asked to draw again.
class FakeHost final : public ResetHost {
public:
    Settings record = default_settings();
    int writes = 0;
    int saves = 0; // writes that changed the record
    bool popup_open = false;
    std::vector<gui::FocusId> focused;
    std::vector<ResetPrompt> left; // confirmations closed
    int redraws = 0;

    Settings const& settings() override { return record; }
    void write_settings(std::function<void(Settings&)> const& change) override
    {
        ++writes;
        Settings const before = record;
        change(record);
        saves += record != before;
    }
    void close_popup() override { popup_open = false; }
    void focus(gui::FocusHandle const& handle) override { focused.push_back(handle.id()); }
    void leave(ResetPrompt prompt) override { left.push_back(std::move(prompt)); }
    void redraw() override { ++redraws; }
};

std::vector<std::string_view> ids_of(std::vector<SettingsRow const*> const& rows)
{
    std::vector<std::string_view> ids;
    for (auto const* row : rows)
        ids.push_back(row->id);
    return ids;
}

struct ResetFixture : testing::Test {
    FakeHost host;
    ResetPanel panel;

    ResetFixture()
    {
        // Kept on a reset of everything; counted on its page.
        host.record.autostart = true;
        host.record.open_folders_in_vumo = true;
        host.record.theme = ThemeChoice::Dark;
        host.record.background_image = "D:\\sky.jpg";
        host.record.background_opacity = 45;
        host.record.show_hidden = true;
    }
};

TEST_F(ResetFixture, NothingToResetGivesNoPrompt)
{
    host.record = default_settings();
    host.record.autostart = true; // kept on a reset of everything
    host.popup_open = true;
    for (uint8_t page : { all_settings_pages, uint8_t(1), uint8_t(2) }) {
        SCOPED_TRACE(page);
        request_settings_reset(panel, host, page);
        EXPECT_FALSE(panel.reset_prompt);
    }
    EXPECT_TRUE(host.popup_open);
    EXPECT_TRUE(host.focused.empty());
    EXPECT_EQ(host.redraws, 0);

    request_settings_reset(panel, host, 0);
    ASSERT_TRUE(panel.reset_prompt);
    EXPECT_EQ(ids_of(panel.reset_prompt->rows), std::vector<std::string_view> { "autostart" });
}

TEST_F(ResetFixture, ARequestClosesThePopupFocusesTheDialogAndReplacesAnEarlierOne)
{
    host.popup_open = true;
    request_settings_reset(panel, host, 1);
    ASSERT_TRUE(panel.reset_prompt);
    EXPECT_FALSE(host.popup_open);
    EXPECT_EQ(panel.reset_prompt->page, 1);
    EXPECT_EQ(ids_of(panel.reset_prompt->rows), (std::vector<std::string_view> { "theme", "background" }));
    ASSERT_EQ(host.focused.size(), 1u);
    EXPECT_EQ(host.focused.back(), panel.reset_prompt->focus.id());
    auto const first_focus = panel.reset_prompt->focus.id();

    request_settings_reset(panel, host, all_settings_pages);
    ASSERT_TRUE(panel.reset_prompt);
    EXPECT_EQ(panel.reset_prompt->page, all_settings_pages);
    EXPECT_EQ(
        ids_of(panel.reset_prompt->rows), (std::vector<std::string_view> { "theme", "background", "show-hidden" }));
    EXPECT_NE(panel.reset_prompt->focus.id(), first_focus);
    EXPECT_EQ(host.focused.back(), panel.reset_prompt->focus.id());
    EXPECT_EQ(host.writes, 0);
}

TEST_F(ResetFixture, CancelChangesNothingAndGivesTheFocusBackToTheOpener)
{
    struct {
        uint8_t page;
        gui::FocusHandle ResetPanel::*opener;
    } const cases[] = {
        { all_settings_pages, &ResetPanel::reset_all_focus },
        { 2, &ResetPanel::reset_page_focus },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.page);
        request_settings_reset(panel, host, c.page);
        cancel_settings_reset(panel, host);
        EXPECT_FALSE(panel.reset_prompt);
        EXPECT_FALSE(panel.reset_undo);
        EXPECT_EQ(host.focused.back(), (panel.*c.opener).id());
        // It animates out with the values it showed.
        ASSERT_FALSE(host.left.empty());
        EXPECT_EQ(host.left.back().page, c.page);
        ASSERT_TRUE(host.left.back().shown);
        EXPECT_TRUE(*host.left.back().shown == host.record);
    }
    EXPECT_EQ(host.writes, 0);
    EXPECT_EQ(host.left.size(), 2u);

    // A second cancel, or a confirm after it, has nothing to act on.
    auto const redraws = host.redraws;
    cancel_settings_reset(panel, host);
    confirm_settings_reset(panel, host);
    EXPECT_EQ(host.redraws, redraws);
    EXPECT_EQ(host.writes, 0);
}

TEST_F(ResetFixture, ConfirmResetsWhatDiffersNowAndKeepsTheUndo)
{
    request_settings_reset(panel, host, all_settings_pages);
    // Changed while the dialog is open: reset as well. Changed back: not in the undo.
    host.record.density = ListDensity::Comfortable;
    host.record.show_hidden = false;
    Settings const before = host.record;

    confirm_settings_reset(panel, host);
    EXPECT_FALSE(panel.reset_prompt);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.record.theme, ThemeChoice::System);
    EXPECT_FALSE(host.record.background_image);
    EXPECT_EQ(host.record.background_opacity, 20);
    EXPECT_EQ(host.record.density, ListDensity::Standard);
    // Kept on a reset of everything.
    EXPECT_TRUE(host.record.autostart);
    EXPECT_TRUE(host.record.open_folders_in_vumo);

    ASSERT_TRUE(panel.reset_undo);
    EXPECT_EQ(ids_of(panel.reset_undo->rows), (std::vector<std::string_view> { "theme", "background", "density" }));
    EXPECT_TRUE(*panel.reset_undo->snapshot == before);
    EXPECT_EQ(panel.reset_undo->page, all_settings_pages);
    EXPECT_EQ(host.focused.back(), panel.reset_undo_focus.id());
    // What animates out still shows the values from before the reset.
    ASSERT_EQ(host.left.size(), 1u);
    EXPECT_TRUE(*host.left.back().shown == before);
}

TEST_F(ResetFixture, UndoPutsBackTheResetRowsOnceEvenAfterLaterChanges)
{
    struct {
        uint8_t page;
        gui::FocusHandle ResetPanel::*opener;
    } const cases[] = {
        { 1, &ResetPanel::reset_page_focus },
        { all_settings_pages, &ResetPanel::reset_all_focus },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.page);
        host.record.theme = ThemeChoice::Dark;
        host.record.background_image = "D:\\sky.jpg";
        host.record.background_opacity = 45;
        request_settings_reset(panel, host, c.page);
        confirm_settings_reset(panel, host);
        ASSERT_TRUE(panel.reset_undo);

        // After the reset the user picks another theme and changes a setting the reset left.
        host.record.theme = ThemeChoice::Light;
        host.record.single_click = true;
        undo_settings_reset(panel, host);
        EXPECT_FALSE(panel.reset_undo);
        EXPECT_EQ(host.record.theme, ThemeChoice::Dark);
        EXPECT_EQ(host.record.background_image, "D:\\sky.jpg");
        EXPECT_EQ(host.record.background_opacity, 45);
        EXPECT_TRUE(host.record.single_click);
        EXPECT_EQ(host.focused.back(), (panel.*c.opener).id());

        auto const writes = host.writes;
        auto const redraws = host.redraws;
        undo_settings_reset(panel, host);
        EXPECT_EQ(host.writes, writes);
        EXPECT_EQ(host.redraws, redraws);
        host.record.single_click = false;
    }
}

TEST_F(ResetFixture, ARowResetTouchesOnlyItsSettingAndOnlyRowsWithASetting)
{
    reset_settings_row(host, *find_settings_row("background"));
    EXPECT_EQ(host.saves, 1);
    EXPECT_FALSE(host.record.background_image);
    EXPECT_EQ(host.record.background_opacity, 20);
    EXPECT_EQ(host.record.theme, ThemeChoice::Dark);

    // Already at its default: written, but nothing changes and nothing is saved.
    reset_settings_row(host, *find_settings_row("background"));
    EXPECT_EQ(host.saves, 1);

    auto const writes = host.writes;
    for (std::string_view id : { "reset-all", "shortcuts", "context-menu" })
        reset_settings_row(host, *find_settings_row(id));
    EXPECT_EQ(host.writes, writes);
}

} // namespace
