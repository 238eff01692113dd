#pragma once

// Putting settings back to their defaults from the Settings page. One row goes back at once
// through its own reset; one page, or every page, only after the user confirms a dialog that
// lists the settings that would change. The last confirmed reset can be undone once: the undo
// puts back, from a copy taken before the reset, exactly the settings that the reset changed,
// even those the user has changed again since.
//
// The steps work on the page's ResetPanel through a ResetHost, which stands for the settings
// store, the page's popup and the window's focus, so that they can be followed without a window.
// The functions taking a gui::App run them on the page's entity with the real store.
//
// UI thread only.

#include "app/settings/settings.h"
#include "app/workspace/settings_panel/registry.h"
#include "gui/app/app.h"
#include "gui/input/focus.h"
#include "gui/window/window.h"
#include "ui/motion/motion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vumo::app {

// A reset waiting for the user's confirmation; the dialog shows while it is set.
struct ResetPrompt {
    std::vector<SettingsRow const*> rows; // as they differed when asked; never empty
    gui::FocusHandle focus; // the dialog's, focused when it opens
    uint8_t page = all_settings_pages;
    // Once closed: the settings whose values it showed, kept while it animates out.
    std::shared_ptr<Settings const> shown;
};

// The last confirmed reset.
struct ResetUndo {
    std::vector<SettingsRow const*> rows; // the rows the reset changed
    std::shared_ptr<Settings const> snapshot; // the settings from before the reset
    uint8_t page = all_settings_pages;
};

// The Settings page's part in resets.
struct ResetPanel {
    std::optional<ResetPrompt> reset_prompt;
    // A confirmation just closed, drawn while it animates out.
    ui::LeavingSlot<ResetPrompt> reset_prompt_leaving;
    std::optional<ResetUndo> reset_undo;
    // The controls the focus returns to: the reset-all button ("settings-reset-all"), the page's
    // reset button ("settings-reset-page") and the undo button of the note ("settings-reset-undo").
    gui::FocusHandle reset_all_focus;
    gui::FocusHandle reset_page_focus;
    gui::FocusHandle reset_undo_focus;
};

class ResetHost {
public:
    virtual ~ResetHost() = default;
    // The store's record now.
    virtual Settings const& settings() = 0;
    // One change of the store's record; its observers hear of it and a save follows only when the
    // record then differs.
    virtual void write_settings(std::function<void(Settings&)> const& change) = 0;
    // Closes the page's open popup (a drop-down list or a row's menu), when one is open.
    virtual void close_popup() = 0;
    virtual void focus(gui::FocusHandle const& handle) = 0;
    // The confirmation closed: it stays in sight while it animates out.
    virtual void leave(ResetPrompt prompt) = 0;
    // The page must draw again.
    virtual void redraw() = 0;
};

// Puts one row's setting back to its default; a row that stands for no setting is left alone.
void reset_settings_row(ResetHost& host, SettingsRow const& row);
// Asks to reset the page (0 to 10), or every page for all_settings_pages, leaving out there the
// rows kept on a reset of everything. Nothing happens when none of those settings differs from
// its default; otherwise the page's popup closes and the confirmation opens with the focus,
// replacing one that was open.
void request_settings_reset(ResetPanel& panel, ResetHost& host, uint8_t page);
// Closes the confirmation without resetting; the focus goes back to the button that opened it.
void cancel_settings_reset(ResetPanel& panel, ResetHost& host);
// Closes the confirmation and resets what differs now on its page (also what changed while it was
// open), keeping the undo; the focus goes to the undo button.
void confirm_settings_reset(ResetPanel& panel, ResetHost& host);
// Puts back what the last confirmed reset changed; then the undo is gone.
void undo_settings_reset(ResetPanel& panel, ResetHost& host);

// The same steps on the page's entity, with the app's settings store and the window's focus.
// `close_popup` closes the page's popup; the page passes none while it has no popups.
void reset_settings_row(gui::App& app, SettingsRow const& row);
void open_reset_confirmation(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel, uint8_t page,
    std::function<void()> const& close_popup = {});
void cancel_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel);
void confirm_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel);
void undo_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel);

} // namespace vumo::app
