#include "gui/platform/win32/dpi_win32.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/text/dwrite_text_system.h"
#include "platform/environment.h"
#include "platform/log.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace vumo::gui {
namespace {

// How long the loop may sleep before the deadline, in whole milliseconds rounded up: waking a
// little late fires the timer, waking early would spin until it is due.
DWORD wait_ms(std::optional<Instant> deadline, Instant now)
{
    if (!deadline)
        return INFINITE;
    if (*deadline <= now)
        return 0;
    auto const ms = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
    return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

} // namespace

Result<std::unique_ptr<Win32Platform>> Win32Platform::create(Win32PlatformOptions options)
{
    // Auto-reset: each wait consumes one wake.
    UniqueEvent event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event)
        return Error::from_win32(GetLastError(), "CreateEventW");
    if (!options.text_system) {
        // The first window need not wait for the system's fonts: they are gathered beside the
        // start, and their arrival wakes the loop (see run_once). The event outlives the text
        // system, whose destructor waits for that thread.
        HANDLE const wake = event.get();
        options.text_system = VUMO_TRY(DWriteTextSystem::create(DWriteTextSystem::BackgroundFonts {
            .on_ready = [wake] { SetEvent(wake); },
            .before_build_for_testing = {},
        }));
    }
    make_process_dpi_aware();
    return std::unique_ptr<Win32Platform>(new Win32Platform(std::move(options), std::move(event)));
}

Win32Platform::Win32Platform(Win32PlatformOptions options, UniqueEvent wake_event)
    : m_wake_event(std::move(wake_event))
    , m_text_system(std::move(options.text_system))
    , m_text_bitmap_cache(options.text_bitmap_cache)
    , m_quit_when_last_window_closes(options.quit_when_last_window_closes)
{
    if (options.renderer) {
        m_renderer = *options.renderer;
    } else {
        auto const value = environment_variable(renderer_environment_variable);
        auto const choice = choose_renderer(value, running_under_wine());
        if (choice.override_ignored)
            VUMO_LOG_WARN("vumo_gui::win32", "{}={} names no renderer (cpu or d2d): using {}",
                renderer_environment_variable, *value, renderer_name(choice.kind));
        m_renderer = choice.kind;
    }
    VUMO_LOG_INFO("vumo_gui::win32", "windows draw with the {} renderer", renderer_name(m_renderer));
}

Win32Platform::~Win32Platform() { close_windows(); }

void Win32Platform::close_windows()
{
    // Taken out of the map first: a window being destroyed must not find itself there.
    auto windows = std::move(m_windows);
    m_windows.clear();
    m_destroyed.clear();
    windows.clear();
}

void Win32Platform::wake()
{
    // One SetEvent per turn of the loop is enough.
    if (!m_wake_pending.exchange(true, std::memory_order_acq_rel))
        SetEvent(m_wake_event.get());
}

void Win32Platform::quit()
{
    m_quit = true;
    wake();
}

bool Win32Platform::pump_messages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            m_quit = true;
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

void Win32Platform::draw_dirty_windows()
{
    // A draw may open or close windows: walk a copy of the ids.
    for (WindowId const id : windows())
        if (auto* window = this->window(id))
            window->draw_if_dirty();
}

void Win32Platform::drop_destroyed_windows()
{
    // Destroyed windows die outside their own window procedure.
    m_destroyed.clear();
}

void Win32Platform::run_once(LoopHandler& handler, Duration max_wait)
{
    LoopHandler* const outer = std::exchange(m_handler, &handler);
    DWORD timeout = wait_ms(handler.next_deadline(), m_clock.now());
    auto const cap = std::chrono::ceil<std::chrono::milliseconds>(max_wait).count();
    timeout = std::min<DWORD>(timeout, static_cast<DWORD>(std::max<long long>(cap, 0)));
    HANDLE const event = m_wake_event.get();
    MsgWaitForMultipleObjectsEx(1, &event, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE | MWMO_ALERTABLE);
    pump_messages();
    m_wake_pending.store(false, std::memory_order_release);
    while (handler.run_pending()) { }
    close_removed_windows();
    drop_destroyed_windows();
    // Lines shaped before the system's fonts came are shaped again.
    if (uint64_t const generation = m_text_system->generation(); generation != m_text_generation) {
        m_text_generation = generation;
        for (WindowId const id : windows())
            if (auto* window = this->window(id))
                window->window().refresh();
    }
    draw_dirty_windows();
    // A window whose frame found nothing to show goes before it is ever shown.
    close_removed_windows();
    m_handler = outer;
}

bool Win32Platform::run_until(LoopHandler& handler, std::move_only_function<bool()> stop, Duration timeout)
{
    auto const end = m_clock.now() + timeout;
    while (!stop()) {
        auto const now = m_clock.now();
        if (now >= end)
            return false;
        run_once(handler, end - now);
    }
    return true;
}

void Win32Platform::run(LoopHandler& handler)
{
    m_quit = false;
    while (!m_quit)
        run_once(handler, std::chrono::hours(1));
}

void Win32Platform::run_turn_from_modal_loop()
{
    // The system's move and size loop dispatches our messages but not our loop's work.
    if (!m_handler)
        return;
    m_wake_pending.store(false, std::memory_order_release);
    while (m_handler->run_pending()) { }
    close_removed_windows();
    draw_dirty_windows();
    close_removed_windows();
}

Result<WindowId> Win32Platform::open_window(App& app, WindowOptions const& options, RootBuilder root)
{
    auto window = VUMO_TRY(NativeWindow::create(*this, app, options, std::move(root)));
    WindowId const id = window->id();
    m_windows.emplace(id, std::move(window));
    return id;
}

void Win32Platform::close_removed_windows()
{
    for (WindowId const id : windows())
        if (auto* window = this->window(id); window && window->window().remove_requested())
            window->close();
}

Window* Win32Platform::find_window(WindowId id)
{
    auto* window = this->window(id);
    return window ? &window->window() : nullptr;
}

std::vector<MonitorInfo> Win32Platform::monitors() { return list_monitors(); }

NativeWindow* Win32Platform::window(WindowId id) const
{
    auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.get();
}

std::vector<WindowId> Win32Platform::windows() const
{
    std::vector<WindowId> ids;
    ids.reserve(m_windows.size());
    for (auto const& [id, window] : m_windows)
        ids.push_back(id);
    return ids;
}

void Win32Platform::close_window(WindowId id)
{
    if (auto* window = this->window(id))
        window->close();
}

bool Win32Platform::window_destroyed(NativeWindow& window)
{
    auto it = m_windows.find(window.id());
    if (it == m_windows.end())
        return false;
    m_destroyed.push_back(std::move(it->second));
    m_windows.erase(it);
    return m_windows.empty() && m_quit_when_last_window_closes && !m_quit;
}

} // namespace vumo::gui
