#pragma once

// The platform of the program on Windows: the UI loop on the message queue, a thread pool for
// background work, and windows on screen.
//
// The loop waits in MsgWaitForMultipleObjectsEx for a message, the wake event (set by wake() from
// any thread) or the next timer deadline; then it dispatches the messages waiting, runs the App's
// pending work, and draws the windows that became dirty. While the system runs its own loop
// (a window being moved or sized) a timer keeps the App's work going.
//
// UI thread only, but for wake().

#include "gui/exec/thread_pool.h"
#include "gui/forward.h"
#include "gui/platform/platform.h"
#include "gui/platform/win32/renderer_choice.h"
#include "gui/platform/win32/window_surface.h"
#include "gui/text/text_system.h"
#include "platform/handle.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace vumo::gui {

struct Win32PlatformOptions {
    // The text system of every window; DirectWrite's when none is given.
    std::unique_ptr<TextSystem> text_system;
    // The backend; by default the choice of choose_renderer (the VUMO_RENDERER override, then
    // the CPU under Wine and Direct2D elsewhere).
    std::optional<RendererKind> renderer;
    // Whether Direct2D windows draw text through bitmaps of whole lines (on under Wine by default).
    TextBitmapCache text_bitmap_cache = TextBitmapCache::Auto;
    // Whether closing the last window quits the App.
    bool quit_when_last_window_closes = true;
};

class Win32Platform final : public Platform {
public:
    static Result<std::unique_ptr<Win32Platform>> create(Win32PlatformOptions options);
    Win32Platform(Win32Platform const&) = delete;
    Win32Platform& operator=(Win32Platform const&) = delete;
    ~Win32Platform() override;

    Clock& clock() override { return m_clock; }
    BackgroundExecutor& background_executor() override { return m_pool; }
    void wake() override;
    void run(LoopHandler& handler) override;
    void quit() override;
    Result<WindowId> open_window(App& app, WindowOptions const& options, RootBuilder root) override;
    void close_windows() override;
    Window* find_window(WindowId id) override;
    std::vector<MonitorInfo> monitors() override;
    // Made on first use (ole_drag_source_win32.cpp); none when OLE cannot start on this thread.
    OsDragSource* drag_source() override;
    // Made on first use (win32_clipboard_win32.cpp).
    Clipboard* clipboard() override;

    // One turn of the loop: waits at most `max_wait` for something to do, then dispatches the
    // messages, runs pending work and draws dirty windows. For tests and benchmarks that drive
    // the loop themselves.
    void run_once(LoopHandler& handler, Duration max_wait);
    // Turns of the loop until `stop` says so or `timeout` passes; whether `stop` said so.
    bool run_until(LoopHandler& handler, std::move_only_function<bool()> stop, Duration timeout);

    NativeWindow* window(WindowId id) const;
    std::vector<WindowId> windows() const override;
    // Closes a window as its close button would, without asking it.
    void close_window(WindowId id);

    RendererKind renderer_kind() const { return m_renderer; }
    TextBitmapCache text_bitmap_cache() const { return m_text_bitmap_cache; }
    TextSystem& text_system() { return *m_text_system; }
    bool quitting() const { return m_quit; }

    // For the window hosts (native_window_win32.cpp).
    // The window is kept until the loop's turn ends; true when the App should quit now.
    bool window_destroyed(NativeWindow& window);
    void run_turn_from_modal_loop();
    void draw_dirty_windows();

private:
    explicit Win32Platform(Win32PlatformOptions options, UniqueEvent wake_event);
    // Dispatches what the queue holds; false when WM_QUIT came.
    bool pump_messages();
    void drop_destroyed_windows();
    // Closes the windows that asked to go (Window::remove).
    void close_removed_windows();

    SystemClock m_clock;
    ThreadPool m_pool;
    UniqueEvent m_wake_event;
    std::atomic<bool> m_wake_pending = false;
    std::unique_ptr<TextSystem> m_text_system;
    // The text system's generation the windows were last drawn with.
    uint64_t m_text_generation = 0;
    RendererKind m_renderer;
    TextBitmapCache m_text_bitmap_cache;
    bool m_quit_when_last_window_closes;
    bool m_quit = false;
    LoopHandler* m_handler = nullptr;
    std::map<WindowId, std::unique_ptr<NativeWindow>> m_windows;
    std::vector<std::unique_ptr<NativeWindow>> m_destroyed;
    std::shared_ptr<OsDragSource> m_drag_source;
    bool m_drag_source_failed = false;
    std::shared_ptr<Clipboard> m_clipboard;
};

} // namespace vumo::gui
