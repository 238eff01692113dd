#include "app/workspace/settings_panel/backup/backup_section_view.h"

#include "app/i18n/translate.h"
#include "app/workspace/settings_panel/rows.h"
#include "gui/element/div.h"
#include "ui/components/button.h"
#include "ui/text_input/text_input_field.h"
#include "ui/theme/theme.h"

#include <utility>

namespace vumo::app {

namespace {

// Every control's click goes through the section's one dispatcher; the count is the one the row
// was drawn with, so a button drawn disabled stays so for its click.
gui::ClickListener click_of(BackupSectionContext const& context, std::string id)
{
    return [panel = context.panel, changed = context.changed, actions = context.actions, id = std::move(id)](
               gui::ClickEvent const&, gui::Window&, gui::App& app) {
        backup_section_click(app, panel, id, changed, *actions);
    };
}

gui::AnyElement button_of(BackupSectionContext const& context, SectionButton const& button)
{
    return gui::into_any_element(ui::Button(gui::ElementId(std::string_view(button.id)), SharedString(button.label))
                                     .focusable(true)
                                     .disabled(!button.enabled)
                                     .on_click(click_of(context, button.id)));
}

gui::AnyElement note_view(BackupSectionContext const& context, SectionNote const& note)
{
    // A failure interrupts what a screen reader is saying; other news waits its turn.
    gui::Live const live = note.alert ? gui::Live::Assertive : gui::Live::Polite;
    auto row = gui::div()
                   .id(gui::ElementId(std::string_view(note.id)))
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(gui::px(note.gap))
                   .p_x(gui::px(ui::scaled_px(16)))
                   .p_y(gui::px(note.gap))
                   .child(gui::div()
                              .flex_1()
                              .min_w(gui::px(0))
                              .truncate()
                              .a11y({ .role = gui::Role::Label, .live = live })
                              .text_size(gui::px(note.text_size))
                              .text_color(ui::to_hsla(note.colour))
                              .child(SharedString(note.text)));
    if (note.button)
        std::move(row).child(button_of(context, *note.button));
    return gui::into_any_element(std::move(row));
}

} // namespace

gui::AnyElement backup_section_body_view(gui::Window& window, gui::App& app, BackupSectionContext const& context)
{
    auto const& panel = context.panel.read(app);
    if (panel.wants_focus) {
        window.focus(context.page);
        app.defer([owner = context.panel](gui::App& app) {
            owner.update(app, [](BackupPanel& p, gui::Context<BackupPanel>&) { p.wants_focus = false; });
        });
    }
    BackupSection section = backup_section(panel, context.style);
    auto body = gui::div().flex().flex_col();
    for (auto const& row : section.rows) {
        gui::AnyElement control = button_of(context, row.button);
        if (row.import_field && panel.import_field) {
            auto field = gui::div()
                             .id("backup-import-path")
                             .flex()
                             .flex_col()
                             .w(gui::px(ui::scaled_px(240)))
                             .flex_none()
                             .text_size(gui::px(ui::scaled_px(13)))
                             .child(ui::text_input_field(panel.import_field, window));
            control = gui::into_any_element(gui::div()
                                                .flex()
                                                .flex_row()
                                                .items_center()
                                                .gap(gui::px(ui::scaled_px(8)))
                                                .child(std::move(field))
                                                .child(std::move(control)));
        }
        std::move(body).child(
            titled_settings_row(SharedString(row.title), SharedString(row.description), std::move(control)));
    }
    if (section.note)
        std::move(body).child(note_view(context, *section.note));
    return gui::into_any_element(std::move(body));
}

gui::AnyElement backup_section_view(gui::Window& window, gui::App& app, BackupSectionContext const& context)
{
    BackupSection section = backup_section(context.panel.read(app), context.style);
    ExpandableGroup group {
        .id = section.id,
        .icon = section.icon,
        .title = std::move(section.title),
        .description = std::move(section.description),
        .summary = std::move(section.summary),
        .summary_size = section.summary_size,
        .summary_colour = section.summary_colour,
        .open = section.open,
        .body = std::nullopt,
        .on_toggle =
            [panel = context.panel, id = section.id](gui::Window&, gui::App& app) {
                panel.update(app, [&](BackupPanel& p, gui::Context<BackupPanel>& cx) {
                    if (!p.open_groups.erase(id))
                        p.open_groups.insert(id);
                    cx.notify();
                });
            },
    };
    if (section.open)
        group.body = backup_section_body_view(window, app, context);
    return expandable_settings_group(std::move(group));
}

gui::AnyElement reset_all_row_view(BackupSectionContext const& context)
{
    ResetAllRow row = reset_all_row(context.changed);
    auto button = ui::Button(gui::ElementId(std::string_view(row.button.id)), SharedString(row.button.label))
                      .focusable(true)
                      .disabled(!row.button.enabled)
                      .on_click(click_of(context, row.button.id));
    if (context.reset_all_focus)
        std::move(button).track_focus(*context.reset_all_focus);
    return titled_settings_row(
        SharedString(row.title), SharedString(row.description), gui::into_any_element(std::move(button)));
}

} // namespace vumo::app
