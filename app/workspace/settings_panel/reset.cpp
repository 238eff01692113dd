#include "app/workspace/settings_panel/reset.h"

#include "app/settings/settings_store.h"

#include <utility>

namespace vumo::app {

namespace {

gui::FocusHandle const& opener_focus(ResetPanel const& panel, uint8_t page)
{
    return page == all_settings_pages ? panel.reset_all_focus : panel.reset_page_focus;
}

// The app's store, the window's focus and the panel's own redraw.
class AppResetHost final : public ResetHost {
public:
    AppResetHost(gui::App& app, gui::Window* window, ResetPanel* panel, gui::Context<ResetPanel>* cx,
        std::function<void()> const* close_popup = nullptr)
        : m_app(app)
        , m_window(window)
        , m_panel(panel)
        , m_cx(cx)
        , m_close_popup(close_popup)
    {
    }

    Settings const& settings() override { return settings_store(m_app).read(m_app).settings; }
    void write_settings(std::function<void(Settings&)> const& change) override { update_settings(m_app, change); }
    void close_popup() override
    {
        if (m_close_popup && *m_close_popup)
            (*m_close_popup)();
    }
    void focus(gui::FocusHandle const& handle) override
    {
        if (m_window)
            m_window->focus(handle);
    }
    void leave(ResetPrompt prompt) override
    {
        if (!m_panel || !m_cx)
            return;
        ui::start_leaving(*m_cx, m_panel->reset_prompt_leaving, std::move(prompt),
            [](ResetPanel& panel) -> ui::LeavingSlot<ResetPrompt>& { return panel.reset_prompt_leaving; });
    }
    void redraw() override
    {
        if (m_cx)
            m_cx->notify();
    }

private:
    gui::App& m_app;
    gui::Window* m_window;
    ResetPanel* m_panel;
    gui::Context<ResetPanel>* m_cx;
    std::function<void()> const* m_close_popup;
};

template<class Step> void on_panel(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel, Step step)
{
    panel.update(app, [&](ResetPanel& p, gui::Context<ResetPanel>& cx) {
        AppResetHost host(app, &window, &p, &cx);
        step(p, host);
    });
}

} // namespace

void reset_settings_row(ResetHost& host, SettingsRow const& row)
{
    if (row.kind != SettingsRowKind::Setting)
        return;
    host.write_settings([&](Settings& settings) { row.reset(settings, reset_default_settings()); });
}

void request_settings_reset(ResetPanel& panel, ResetHost& host, uint8_t page)
{
    auto rows = changed_settings(host.settings(), page);
    if (rows.empty())
        return;
    host.close_popup();
    ResetPrompt prompt { std::move(rows), gui::FocusHandle {}, page };
    host.focus(prompt.focus);
    panel.reset_prompt = std::move(prompt);
    host.redraw();
}

void cancel_settings_reset(ResetPanel& panel, ResetHost& host)
{
    auto prompt = std::exchange(panel.reset_prompt, std::nullopt);
    if (!prompt)
        return;
    host.focus(opener_focus(panel, prompt->page));
    prompt->shown = std::make_shared<Settings const>(host.settings());
    host.leave(std::move(*prompt));
    host.redraw();
}

void confirm_settings_reset(ResetPanel& panel, ResetHost& host)
{
    auto prompt = std::exchange(panel.reset_prompt, std::nullopt);
    if (!prompt)
        return;
    // What differs at the moment of the click: a setting changed while the dialog was open goes
    // back too, and one changed back meanwhile is not in the undo.
    auto before = std::make_shared<Settings const>(host.settings());
    auto rows = changed_settings(*before, prompt->page);
    prompt->shown = before;
    if (rows.empty()) {
        host.focus(opener_focus(panel, prompt->page));
        host.leave(std::move(*prompt));
        host.redraw();
        return;
    }
    host.write_settings([&](Settings& settings) {
        for (auto const* row : rows)
            row->reset(settings, reset_default_settings());
    });
    panel.reset_undo = ResetUndo { std::move(rows), std::move(before), prompt->page };
    host.focus(panel.reset_undo_focus);
    host.leave(std::move(*prompt));
    host.redraw();
}

void undo_settings_reset(ResetPanel& panel, ResetHost& host)
{
    auto undo = std::exchange(panel.reset_undo, std::nullopt);
    if (!undo)
        return;
    host.write_settings([&](Settings& settings) {
        for (auto const* row : undo->rows)
            if (row->kind == SettingsRowKind::Setting)
                row->reset(settings, *undo->snapshot);
    });
    host.focus(opener_focus(panel, undo->page));
    host.redraw();
}

void reset_settings_row(gui::App& app, SettingsRow const& row)
{
    AppResetHost host(app, nullptr, nullptr, nullptr);
    reset_settings_row(host, row);
}

void open_reset_confirmation(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel, uint8_t page,
    std::function<void()> const& close_popup)
{
    panel.update(app, [&](ResetPanel& p, gui::Context<ResetPanel>& cx) {
        AppResetHost host(app, &window, &p, &cx, &close_popup);
        request_settings_reset(p, host, page);
    });
}

void cancel_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel)
{
    on_panel(app, window, panel, [](ResetPanel& p, ResetHost& host) { cancel_settings_reset(p, host); });
}

void confirm_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel)
{
    on_panel(app, window, panel, [](ResetPanel& p, ResetHost& host) { confirm_settings_reset(p, host); });
}

void undo_settings_reset(gui::App& app, gui::Window& window, gui::Entity<ResetPanel> const& panel)
{
    on_panel(app, window, panel, [](ResetPanel& p, ResetHost& host) { undo_settings_reset(p, host); });
}

} // namespace vumo::app
