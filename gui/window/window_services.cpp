#include "gui/window/window.h"
#include "gui/window/window_host.h"

namespace vumo::gui {

using detail::WindowTopic;

detail::WindowServiceState::WindowServiceState()
    : observers(std::make_shared<SubscriberSet<WindowTopic, WindowObserver>>())
    , hooks(std::make_shared<SubscriberSet<int, MessageHook>>())
{
}

detail::WindowServiceState::~WindowServiceState() = default;

namespace {

void notify(Window& window, App& app, detail::WindowServiceState& state, WindowTopic topic)
{
    // Held: an observer may drop the window's last subscription, or the subscriber set with it.
    auto const observers = state.observers;
    app.update([&](App& app) {
        observers->retain(topic, [&](WindowObserver& observer) {
            observer(window, app);
            return true;
        });
    });
}

} // namespace

void Window::activate()
{
    if (m_host)
        m_host->activate();
}

std::optional<ScreenRect> Window::bounds_on_screen() const
{
    if (!m_host)
        return std::nullopt;
    return m_host->screen_rect();
}

void Window::toggle_fullscreen()
{
    if (m_host)
        m_host->set_fullscreen(!m_services.fullscreen);
}

void* Window::native_handle() const { return m_host ? m_host->native_handle() : nullptr; }

Subscription Window::observe_activation(WindowObserver observer)
{
    return m_services.observers->insert(WindowTopic::Activation, std::move(observer));
}

Subscription Window::observe_bounds(WindowObserver observer)
{
    return m_services.observers->insert(WindowTopic::Bounds, std::move(observer));
}

Subscription Window::observe_appearance(WindowObserver observer)
{
    return m_services.observers->insert(WindowTopic::Appearance, std::move(observer));
}

Subscription Window::observe_system_settings(WindowObserver observer)
{
    return m_services.observers->insert(WindowTopic::SystemSettings, std::move(observer));
}

Subscription Window::observe_focus_lost(WindowObserver observer)
{
    return m_services.observers->insert(WindowTopic::FocusLost, std::move(observer));
}

Subscription Window::add_message_hook(MessageHook hook) { return m_services.hooks->insert(0, std::move(hook)); }

void Window::set_active(bool active)
{
    if (m_services.active == active)
        return;
    m_services.active = active;
    // Views draw the active and inactive window apart (the caption, the focus ring).
    refresh();
    notify(*this, m_app, m_services, WindowTopic::Activation);
}

void Window::report_bounds_changed() { notify(*this, m_app, m_services, WindowTopic::Bounds); }

void Window::set_appearance(Appearance const& appearance)
{
    if (m_services.appearance == appearance)
        return;
    m_services.appearance = appearance;
    refresh();
    notify(*this, m_app, m_services, WindowTopic::Appearance);
}

void Window::report_system_settings(SystemSettings const& settings)
{
    m_services.settings = settings;
    notify(*this, m_app, m_services, WindowTopic::SystemSettings);
}

void Window::report_focus_lost(std::vector<WeakFocusHandle> around)
{
    m_lost_focus_path = std::move(around);
    notify(*this, m_app, m_services, WindowTopic::FocusLost);
}

void Window::set_fullscreen_state(bool fullscreen) { m_services.fullscreen = fullscreen; }

std::optional<intptr_t> Window::run_message_hooks(NativeMessage const& message)
{
    auto const hooks = m_services.hooks;
    if (!hooks->contains(0))
        return std::nullopt;
    std::optional<intptr_t> result;
    m_app.update([&](App& app) {
        hooks->retain(0, [&](MessageHook& hook) {
            if (!result)
                result = hook(message, app);
            return true;
        });
    });
    return result;
}

} // namespace vumo::gui
