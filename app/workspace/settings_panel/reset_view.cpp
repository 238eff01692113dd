#include "app/workspace/settings_panel/reset_view.h"

#include "app/actions/app_actions.h"
#include "app/i18n/translate.h"
#include "app/settings/settings_store.h"
#include "gui/element/div.h"
#include "gui/element/picture.h"
#include "gui/element/style.h"
#include "gui/layout/layout_engine.h"
#include "gui/text/text_system.h"
#include "ui/components/button.h"
#include "ui/components/dialog.h"
#include "ui/components/dialog_buttons.h"
#include "ui/icons/icons.h"
#include "ui/theme/colors.h"
#include "ui/theme/theme.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace vumo::app {

namespace {

// A counted text: the key `one` for exactly one, else `other`, in every language.
std::string counted_text(
    std::string_view one, std::string_view other, size_t count, std::initializer_list<TextArgument> more = {})
{
    std::vector<TextArgument> args { { "count", count } };
    args.insert(args.end(), more.begin(), more.end());
    return translate_or_key(count == 1 ? one : other, args);
}

template<class Step> auto panel_click(gui::Entity<ResetPanel> const& panel, Step step)
{
    return [panel, step](gui::ClickEvent const&, gui::Window& window, gui::App& app) { step(app, window, panel); };
}

} // namespace

ResetDialogTexts reset_dialog_texts(ResetPrompt const& prompt, Settings const& settings)
{
    ResetDialogTexts texts;
    size_t const count = prompt.rows.size();
    size_t const named = std::min(count, reset_dialog_named_rows);
    for (size_t i = 0; i < named; ++i) {
        auto const& row = *prompt.rows[i];
        texts.rows.push_back(
            { translate_or_key(row.title), row.value_text ? row.value_text(settings) : std::string() });
    }
    if (count > named)
        texts.more
            = counted_text(text_key("settings.reset_more_one"), text_key("settings.reset_more_other"), count - named);

    auto const pages = settings_page_titles();
    if (prompt.page == all_settings_pages || prompt.page >= pages.size()) {
        texts.title
            = counted_text(text_key("settings.reset_all_title_one"), text_key("settings.reset_all_title_other"), count);
        texts.message = translate_or_key("settings.reset_all_message");
    } else {
        texts.title = counted_text(text_key("settings.reset_page_title_one"),
            text_key("settings.reset_page_title_other"), count, { { "page", translate_or_key(pages[prompt.page]) } });
        std::string names;
        auto const separator = translate_or_key("settings.reset_names_separator");
        for (size_t i = 0; i < texts.rows.size(); ++i)
            names += (i ? separator : std::string()) + texts.rows[i].name;
        names += texts.more;
        TextArgument const args[] = { { "names", names } };
        texts.message = fill_placeholders(translate_or_key("settings.reset_page_message"), args);
    }
    texts.cancel = translate_or_key("confirm.cancel");
    texts.confirm = translate_or_key("settings.reset_confirm");
    return texts;
}

std::optional<gui::AnyElement> render_reset_dialog(
    gui::Window& window, gui::App& app, gui::Entity<ResetPanel> const& panel, std::function<void()> export_first)
{
    (void)window;
    auto const& state = panel.read(app);
    // An open confirmation; else one that has just closed, animating out with the texts it had.
    ResetPrompt const* prompt = state.reset_prompt ? &*state.reset_prompt : state.reset_prompt_leaving.state();
    if (!prompt)
        return std::nullopt;
    auto const texts
        = reset_dialog_texts(*prompt, prompt->shown ? *prompt->shown : settings_store(app).read(app).settings);

    auto const secondary = ui::to_hsla(ui::secondary_text_color());
    auto body
        = gui::div().id("settings-reset-list").w(gui::percent(100)).flex().flex_col().gap(gui::px(ui::scaled_px(4)));
    for (size_t i = 0; i < texts.rows.size(); ++i) {
        auto const& row = texts.rows[i];
        std::move(body).child(
            gui::div()
                .id(gui::ElementId(SharedString("settings-reset-row"), i))
                .flex()
                .flex_row()
                .justify_between()
                .gap(gui::px(ui::scaled_px(12)))
                .text_size(gui::px(ui::scaled_px(13)))
                .child(gui::div().flex_none().max_w(gui::percent(60)).truncate().child(SharedString(row.name)))
                .child(gui::div().min_w(gui::px(0)).truncate().text_color(secondary).child(SharedString(row.value))));
    }
    if (!texts.more.empty()) {
        auto more = std::string_view(texts.more);
        more.remove_prefix(std::min(more.find_first_not_of(' '), more.size()));
        std::move(body).child(gui::div()
                                  .id("settings-reset-more")
                                  .text_size(gui::px(ui::scaled_px(13)))
                                  .text_color(secondary)
                                  .child(SharedString(std::string(more))));
    }

    auto buttons = ui::DialogButtons(ui::Button("settings-reset-cancel", SharedString(texts.cancel))
                                         .on_click(panel_click(panel,
                                             [](gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& p) {
                                                 cancel_settings_reset(app, window, p);
                                             })),
        ui::Button("settings-reset-confirm", SharedString(texts.confirm))
            .on_click(panel_click(panel, [](gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& p) {
                confirm_settings_reset(app, window, p);
            }))).danger(true);
    if (export_first) {
        // Nothing is reset: the user opens the dialog again once the backup is written.
        std::move(buttons).leading(
            ui::Button("settings-reset-export", SharedString(translate_or_key("settings.reset_export_first")))
                .on_click([panel, export_first](gui::ClickEvent const&, gui::Window& window, gui::App& app) {
                    bool const open = panel.read(app).reset_prompt.has_value();
                    cancel_settings_reset(app, window, panel);
                    if (open)
                        export_first();
                })
                .into_element());
    }

    ui::Dialog dialog("settings-reset-dialog", SharedString(texts.title));
    std::move(dialog)
        .key_context("SettingsResetDialog")
        .message(SharedString(texts.message))
        .track_focus(prompt->focus)
        .child(gui::into_any_element(std::move(body)))
        .footer(std::move(buttons).into_element())
        .on_dismiss([panel](gui::MouseDownEvent const&, gui::Window& window, gui::App& app) {
            cancel_settings_reset(app, window, panel);
        });
    if (!state.reset_prompt)
        std::move(dialog).leaving(
            gui::ElementId(SharedString("settings-reset-leave"), state.reset_prompt_leaving.token()));
    // Escape is bound in the dialog's own key context; its action rises to this layer.
    return gui::into_any_element(
        gui::div()
            .absolute()
            .top(gui::px(0))
            .left(gui::px(0))
            .size_full()
            .on_action<workspace::CancelReset>([panel](workspace::CancelReset const&, gui::Window& window,
                                                   gui::App& app) { cancel_settings_reset(app, window, panel); })
            .child(std::move(dialog).into_element()));
}

std::optional<gui::AnyElement> render_reset_note(gui::App& app, gui::Entity<ResetPanel> const& panel)
{
    auto const& state = panel.read(app);
    if (!state.reset_undo)
        return std::nullopt;
    auto const text = counted_text(
        text_key("settings.reset_done_one"), text_key("settings.reset_done_other"), state.reset_undo->rows.size());
    ui::Palette const& palette = ui::current_palette();
    // A faint wash of the text colour, a touch stronger on the gray dark palette.
    float const wash = &palette == &ui::dark_gray_palette() ? 0.05f : 0.045f;
    return gui::into_any_element(
        gui::div()
            .id("settings-reset-note")
            .a11y({ .role = gui::Role::Label, .name = SharedString(text), .live = gui::Live::Polite })
            .flex()
            .flex_row()
            .items_center()
            .gap(gui::px(ui::scaled_px(8)))
            .min_h(gui::px(ui::scaled_px(36)))
            .p_x(gui::px(ui::scaled_px(12)))
            .p_y(gui::px(ui::scaled_px(8)))
            .rounded(ui::scaled_px(8))
            .bg(ui::to_hsla(ui::with_alpha(palette.text, wash)))
            .child(gui::svg_icon(ui::icon_document(ui::Icon::Check))
                       .size(gui::px(ui::scaled_px(12)))
                       .flex_none()
                       .text_color(ui::to_hsla(ui::accent_color())))
            .child(gui::div()
                       .flex_1()
                       .min_w(gui::px(0))
                       .truncate()
                       .text_size(gui::px(ui::scaled_px(12)))
                       .child(SharedString(text)))
            .child(ui::Button("settings-reset-undo", SharedString(translate_or_key("settings.reset_undo")))
                       .focusable(true)
                       .track_focus(state.reset_undo_focus)
                       .on_click(
                           panel_click(panel, [](gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& p) {
                               undo_settings_reset(app, window, p);
                           }))));
}

} // namespace vumo::app
