#include "gui/a11y/uia.h"
#include "gui/platform/win32/dpi_win32.h"
#include "gui/platform/win32/frame_hit_test.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/popup_surface.h"
#include "gui/platform/win32/system_look.h"
#include "gui/platform/win32/virtual_keys.h"
#include "gui/platform/win32/wheel.h"
#include "gui/platform/win32/win32_platform.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/utf.h"

#include <windows.h>

#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace vumo::gui {
namespace {

using Stopwatch = std::chrono::steady_clock;

wchar_t const g_window_class[] = L"VumoWindow";
UINT_PTR const g_modal_loop_timer = 1;

struct Margins {
    int left;
    int right;
    int top;
    int bottom;
};
using DwmExtendFrameFn = HRESULT(WINAPI*)(HWND, Margins const*);

// dwmapi.dll is looked up at run time; without it the window simply has no frame shadow.
DwmExtendFrameFn dwm_extend_frame()
{
    static auto const s_fn
        = reinterpret_cast<DwmExtendFrameFn>(system_dll_function("dwmapi.dll", "DwmExtendFrameIntoClientArea"));
    return s_fn;
}

uint32_t button_bit(MouseButton button) { return 1u << static_cast<uint32_t>(button); }

Modifiers current_modifiers()
{
    auto const held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    Modifiers mods;
    mods.ctrl = held(VK_CONTROL);
    mods.alt = held(VK_MENU);
    mods.shift = held(VK_SHIFT);
    mods.win = held(VK_LWIN) || held(VK_RWIN);
    return mods;
}

HCURSOR system_cursor(Cursor cursor)
{
    LPCWSTR id = IDC_ARROW;
    switch (cursor) {
    case Cursor::Arrow:
        id = IDC_ARROW;
        break;
    case Cursor::IBeam:
        id = IDC_IBEAM;
        break;
    case Cursor::PointingHand:
        id = IDC_HAND;
        break;
    case Cursor::ResizeLeftRight:
    case Cursor::ResizeColumn:
        id = IDC_SIZEWE;
        break;
    case Cursor::ResizeUpDown:
    case Cursor::ResizeRow:
        id = IDC_SIZENS;
        break;
    case Cursor::Move:
        id = IDC_SIZEALL;
        break;
    case Cursor::NotAllowed:
        id = IDC_NO;
        break;
    case Cursor::Progress:
        id = IDC_APPSTARTING;
        break;
    }
    // Shared system cursors: loaded once, never destroyed.
    return LoadCursorW(nullptr, id);
}

LRESULT to_hit_code(FrameHit hit)
{
    switch (hit) {
    case FrameHit::Client:
        return HTCLIENT;
    case FrameHit::Caption:
        return HTCAPTION;
    case FrameHit::MinimizeButton:
        return HTMINBUTTON;
    case FrameHit::MaximizeButton:
        return HTMAXBUTTON;
    case FrameHit::CloseButton:
        return HTCLOSE;
    case FrameHit::Top:
        return HTTOP;
    case FrameHit::TopLeft:
        return HTTOPLEFT;
    case FrameHit::TopRight:
        return HTTOPRIGHT;
    }
    return HTCLIENT;
}

bool is_caption_button(WPARAM hit) { return hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE; }

DoubleClickRules double_click_rules(UINT dpi)
{
    return { GetDoubleClickTime(), system_metric(SM_CXDOUBLECLK, dpi), system_metric(SM_CYDOUBLECLK, dpi) };
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto const* create = reinterpret_cast<CREATESTRUCTW const*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* window = reinterpret_cast<NativeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (!window)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return window->handle_message(hwnd, message, wparam, lparam);
}

Result<void> register_window_class()
{
    static Result<void> const s_registered = []() -> Result<void> {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof(wc);
        // No background brush: every pixel is ours, and erasing would flash.
        wc.style = 0;
        wc.lpfnWndProc = window_procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
        if (!wc.hIcon)
            wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hCursor = nullptr; // WM_SETCURSOR sets it
        wc.lpszClassName = g_window_class;
        if (!RegisterClassExW(&wc))
            return Error::from_win32(GetLastError(), "RegisterClassExW");
        return {};
    }();
    return s_registered;
}

} // namespace

// Times the renderer's work of a frame: the raster phase.
class NativeWindow::TimedRenderer final : public Renderer {
public:
    explicit TimedRenderer(Renderer& inner)
        : m_inner(inner)
    {
    }
    void draw(Scene const& scene, Size viewport, float scale_factor) override
    {
        auto const start = Stopwatch::now();
        m_inner.draw(scene, viewport, scale_factor);
        m_elapsed = Stopwatch::now() - start;
    }
    std::chrono::nanoseconds elapsed() const { return m_elapsed; }

private:
    Renderer& m_inner;
    std::chrono::nanoseconds m_elapsed {};
};

NativeWindow::NativeWindow(Win32Platform& platform, App& app)
    : m_platform(platform)
    , m_app(app)
{
}

NativeWindow::~NativeWindow()
{
    if (m_hwnd) {
        // Not closed by the user: the platform is going, or the window is dropped.
        m_destroying = true;
        DestroyWindow(m_hwnd);
    }
    // The Window's listeners may hold entity handles: they go while the App lives, before the
    // renderer they draw with.
    m_window.reset();
    m_timed_renderer.reset();
    m_surface.reset();
}

Result<std::unique_ptr<NativeWindow>> NativeWindow::create(
    Win32Platform& platform, App& app, WindowOptions const& options, RootBuilder root)
{
    std::unique_ptr<NativeWindow> window(new NativeWindow(platform, app));
    VUMO_TRY(window->open(options, std::move(root)));
    return window;
}

int32_t NativeWindow::resize_border() const
{
    return system_metric(SM_CXSIZEFRAME, m_dpi) + system_metric(SM_CXPADDEDBORDER, m_dpi);
}

Result<void> NativeWindow::open(WindowOptions const& options, RootBuilder root)
{
    VUMO_TRY(register_window_class());
    if (options.kind == WindowKind::Popup)
        return open_popup(options, std::move(root));
    m_custom_titlebar = options.custom_titlebar;
    m_min_size = options.min_size;

    // Opened on the primary monitor, centred in its work area, at that monitor's DPI.
    RECT work {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    m_dpi = point_dpi({ work.left, work.top });
    m_scale = static_cast<float>(m_dpi) / 96.0f;
    int const client_width = static_cast<int>(std::ceil(options.viewport.width * m_scale));
    int const client_height = static_cast<int>(std::ceil(options.viewport.height * m_scale));
    DWORD const style = WS_OVERLAPPEDWINDOW;
    RECT frame { 0, 0, client_width, client_height };
    if (m_custom_titlebar) {
        // The system keeps its frame on the sides and at the bottom; the top is ours.
        int const border = resize_border();
        frame.left -= border;
        frame.right += border;
        frame.bottom += border;
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    }
    int const width = frame.right - frame.left;
    int const height = frame.bottom - frame.top;
    int const x = work.left + std::max<int>(0, (work.right - work.left - width) / 2);
    int const y = work.top + std::max<int>(0, (work.bottom - work.top - height) / 2);

    std::wstring const title = to_wide_nul(options.title);
    m_hwnd = CreateWindowExW(WS_EX_APPWINDOW, g_window_class, title.c_str(), style, x, y, width, height, nullptr,
        nullptr, GetModuleHandleW(nullptr), this);
    if (!m_hwnd)
        return Error::from_win32(GetLastError(), "CreateWindowExW");
    if (m_custom_titlebar) {
        // Makes the system ask WM_NCCALCSIZE again, now that the window answers it.
        SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        extend_frame();
    }
    update_scale(window_dpi(m_hwnd));

    m_surface = VUMO_TRY(make_window_surface(
        m_hwnd, m_platform.renderer_kind(), m_platform.text_system(), m_platform.text_bitmap_cache()));
    m_timed_renderer = std::make_unique<TimedRenderer>(m_surface->renderer());
    WindowOptions window_options = options;
    window_options.viewport = client_size_logical();
    window_options.scale_factor = m_scale;
    m_window = std::make_unique<Window>(
        m_app, m_platform.text_system(), window_options, std::move(root), m_timed_renderer.get());
    m_window->set_host(this);
    start_services();
    uia::attach(*m_window, m_hwnd);
    register_drag_and_drop();
    if (options.show) {
        ShowWindow(m_hwnd, SW_SHOWNORMAL);
        draw_now();
    }
    return {};
}

Result<void> NativeWindow::open_popup(WindowOptions const& options, RootBuilder root)
{
    NativeWindow* const parent = options.parent ? m_platform.window(*options.parent) : nullptr;
    if (!parent || !parent->hwnd())
        return Error::from_kind(ErrorKind::InvalidInput, "a popup window needs an open parent window");
    m_popup = true;
    m_custom_titlebar = false;
    m_min_size = {};

    // Placed relative to the parent's client area in the parent's logical pixels; sized in the
    // pixels of the monitor it opens on.
    POINT origin { 0, 0 };
    ClientToScreen(parent->hwnd(), &origin);
    Bounds const bounds = options.bounds.value_or(Bounds { {}, options.viewport });
    float const parent_scale = parent->scale_factor();
    POINT const at { origin.x + static_cast<LONG>(std::lround(bounds.origin.x * parent_scale)),
        origin.y + static_cast<LONG>(std::lround(bounds.origin.y * parent_scale)) };
    update_scale(point_dpi(at));
    int const width = std::max(1, static_cast<int>(std::ceil(bounds.size.width * m_scale)));
    int const height = std::max(1, static_cast<int>(std::ceil(bounds.size.height * m_scale)));
    bool const layered = options.background == WindowBackground::Transparent;
    DWORD const ex_style = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | (layered ? WS_EX_LAYERED : 0);
    std::wstring const title = to_wide_nul(options.title);
    // Owned by the parent: above it, minimised and closed with it, never in the taskbar.
    m_hwnd = CreateWindowExW(ex_style, g_window_class, title.c_str(), WS_POPUP, at.x, at.y, width, height,
        parent->hwnd(), nullptr, GetModuleHandleW(nullptr), this);
    if (!m_hwnd)
        return Error::from_win32(GetLastError(), "CreateWindowExW");
    update_scale(window_dpi(m_hwnd));

    if (layered)
        m_surface = make_layered_surface(m_platform.text_system());
    else
        m_surface = VUMO_TRY(make_window_surface(
            m_hwnd, m_platform.renderer_kind(), m_platform.text_system(), m_platform.text_bitmap_cache()));
    m_timed_renderer = std::make_unique<TimedRenderer>(m_surface->renderer());
    WindowOptions window_options = options;
    window_options.viewport = client_size_logical();
    window_options.scale_factor = m_scale;
    m_window = std::make_unique<Window>(
        m_app, m_platform.text_system(), window_options, std::move(root), m_timed_renderer.get());
    m_window->set_host(this);
    uia::attach(*m_window, m_hwnd);
    // Hidden until its content has placed it (move_and_show); drawn by the loop while hidden, so
    // that the content is measured first.
    m_window->refresh();
    return {};
}

void NativeWindow::update_scale(UINT dpi)
{
    m_dpi = dpi;
    m_scale = static_cast<float>(dpi) / 96.0f;
    m_clicks.set_rules(double_click_rules(dpi));
}

Size NativeWindow::client_size_logical() const
{
    RECT client {};
    GetClientRect(m_hwnd, &client);
    return { static_cast<float>(client.right) / m_scale, static_cast<float>(client.bottom) / m_scale };
}

bool NativeWindow::is_maximized() const { return m_hwnd && IsZoomed(m_hwnd); }

void NativeWindow::extend_frame()
{
    // One row of the system's frame reaches into the client area: the system draws the frame's
    // shadow (and, on Windows 11, rounds the corners) for a window that has one.
    if (auto const extend = dwm_extend_frame()) {
        Margins const margins { 0, 0, 1, 0 };
        extend(m_hwnd, &margins);
    }
}

bool NativeWindow::draw_if_dirty()
{
    if (!m_window || !m_hwnd || IsIconic(m_hwnd) || !m_window->is_dirty())
        return false;
    draw_now();
    return true;
}

void NativeWindow::draw_now()
{
    if (!m_window || !m_hwnd)
        return;
    m_window->draw();
    present_only(nullptr);
    m_timings.window = m_window->last_frame_timings();
    m_timings.raster = m_timed_renderer->elapsed();
}

void NativeWindow::present_only(HDC dc)
{
    auto const start = Stopwatch::now();
    if (auto presented = m_surface->present(m_hwnd, dc); !presented)
        VUMO_LOG_WARN("vumo_gui::win32", "a frame was not presented: {}", presented.error());
    m_timings.present = Stopwatch::now() - start;
}

void NativeWindow::close()
{
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

void NativeWindow::dispatch(PlatformInput const& input)
{
    if (m_window)
        m_window->dispatch_input(input);
}

LRESULT NativeWindow::on_nc_calc_size(WPARAM wparam, LPARAM lparam)
{
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
    LONG const top = params->rgrc[0].top;
    // The system works out its frame on the sides and the bottom; the caption's rows stay ours.
    LRESULT const result = DefWindowProcW(m_hwnd, WM_NCCALCSIZE, wparam, lparam);
    if (result != 0)
        return result;
    params->rgrc[0].top = top;
    // A maximized window reaches past the screen's edges by its frame: keep the top row on
    // screen. In full screen there is no frame.
    if (IsZoomed(m_hwnd) && !m_fullscreen)
        params->rgrc[0].top += resize_border();
    return 0;
}

LRESULT NativeWindow::on_nc_hit_test(LPARAM lparam)
{
    LRESULT const system = DefWindowProcW(m_hwnd, WM_NCHITTEST, 0, lparam);
    if (system != HTCLIENT || !m_window)
        return system;
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    ScreenToClient(m_hwnd, &point);
    RECT client {};
    GetClientRect(m_hwnd, &client);
    FrameGeometry const frame { { static_cast<float>(client.right), static_cast<float>(client.bottom) },
        static_cast<float>(resize_border()), IsZoomed(m_hwnd) != FALSE || m_fullscreen.has_value() };
    auto const control = m_window->window_control_at(logical(point.x, point.y));
    return to_hit_code(frame_hit_test({ static_cast<float>(point.x), static_cast<float>(point.y) }, frame, control));
}

void NativeWindow::on_mouse_button(MouseButton button, bool down, LPARAM lparam)
{
    int32_t const x = GET_X_LPARAM(lparam);
    int32_t const y = GET_Y_LPARAM(lparam);
    Point const position = logical(x, y);
    Modifiers const mods = current_modifiers();
    if (down) {
        // Held while any button is down: moves and the release reach us outside the window too.
        if (m_buttons_down == 0)
            SetCapture(m_hwnd);
        m_buttons_down |= button_bit(button);
        uint32_t const count = m_clicks.press(button, x, y, static_cast<uint32_t>(GetMessageTime()));
        dispatch(MouseDownEvent { button, position, mods, count });
        return;
    }
    m_buttons_down &= ~button_bit(button);
    dispatch(MouseUpEvent { button, position, mods, m_clicks.release(button) });
    if (m_buttons_down == 0 && GetCapture() == m_hwnd) {
        m_releasing_capture = true;
        ReleaseCapture();
        m_releasing_capture = false;
    }
}

void NativeWindow::on_mouse_move(LPARAM lparam, bool client)
{
    if (client && !m_tracking_leave) {
        TRACKMOUSEEVENT track { sizeof(track), TME_LEAVE, m_hwnd, 0 };
        m_tracking_leave = TrackMouseEvent(&track) != FALSE;
    }
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    if (!client) {
        // Non-client messages give screen coordinates.
        ScreenToClient(m_hwnd, &point);
        if (!m_tracking_nc_leave) {
            TRACKMOUSEEVENT track { sizeof(track), TME_LEAVE | TME_NONCLIENT, m_hwnd, 0 };
            m_tracking_nc_leave = TrackMouseEvent(&track) != FALSE;
        }
    }
    std::optional<MouseButton> pressed;
    for (auto const button :
        { MouseButton::Left, MouseButton::Right, MouseButton::Middle, MouseButton::Back, MouseButton::Forward }) {
        if (m_buttons_down & button_bit(button)) {
            pressed = button;
            break;
        }
    }
    dispatch(MouseMoveEvent { logical(point.x, point.y), current_modifiers(), pressed });
    // The shape follows the frame's hover at once, not at the next WM_SETCURSOR.
    if (client && m_window)
        SetCursor(system_cursor(m_window->cursor()));
}

void NativeWindow::on_wheel(UINT message, WPARAM wparam, LPARAM lparam)
{
    POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
    ScreenToClient(m_hwnd, &point);
    WheelSettings settings;
    UINT lines = 3;
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) {
        settings.page_scroll = lines == WHEEL_PAGESCROLL;
        settings.lines_per_notch = settings.page_scroll ? 3 : lines;
    }
    UINT chars = 3;
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLCHARS, 0, &chars, 0))
        settings.chars_per_notch = chars;
    WheelAxis const axis = message == WM_MOUSEHWHEEL ? WheelAxis::Horizontal : WheelAxis::Vertical;
    float const page = m_window ? m_window->viewport_size().height : 0;
    dispatch(ScrollWheelEvent { logical(point.x, point.y), current_modifiers(),
        wheel_scroll(axis, GET_WHEEL_DELTA_WPARAM(wparam), settings, page) });
}

bool NativeWindow::on_key(UINT message, WPARAM wparam, LPARAM lparam)
{
    bool const down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    auto const vk = static_cast<uint32_t>(wparam);
    if (vk == VK_PROCESSKEY || !m_window)
        return false;
    VirtualKeyName name = virtual_key_name(vk);
    if (name.kind == VirtualKeyKind::LayoutCharacter) {
        // The top bit marks a dead key; the character is what the key shows.
        UINT const character = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0x7FFFFFFFu;
        if (auto layout = layout_key_name(static_cast<char32_t>(character)))
            name = { VirtualKeyKind::Named, std::move(*layout) };
    }
    if (name.kind != VirtualKeyKind::Named)
        return false;
    Keystroke keystroke { current_modifiers(), std::move(name.name), std::nullopt };
    if (!down) {
        dispatch(KeyUpEvent { std::move(keystroke) });
        return false;
    }
    // TranslateMessage has queued the characters the key types already: they are its text.
    if (!keystroke.mods.command()) {
        MSG next;
        if (PeekMessageW(&next, m_hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) && next.wParam >= 0x20 && next.wParam != 0x7F
            && !(next.wParam >= 0xD800 && next.wParam <= 0xDFFF)) {
            std::string typed;
            append_utf8(typed, static_cast<char32_t>(next.wParam));
            keystroke.key_char = std::move(typed);
        }
    }
    bool const is_held = (lparam & (1 << 30)) != 0;
    bool const taken = m_window->dispatch_input(KeyDownEvent { std::move(keystroke), is_held });
    if (taken) {
        // A binding took the key: what it would type is not typed.
        MSG dropped;
        while (PeekMessageW(&dropped, m_hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE)) { }
        while (PeekMessageW(&dropped, m_hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) { }
    }
    return taken;
}

void NativeWindow::on_char(WPARAM wparam)
{
    // A character beyond the first plane comes as two messages, one unit each. Control characters
    // (Enter, Tab, Backspace, Ctrl+letter) are keys, not text: the window drops them.
    if (auto const character = m_chars.feed(static_cast<char16_t>(wparam)))
        dispatch(ImeEvent { ImeChar { *character } });
}

bool NativeWindow::on_set_cursor(LPARAM lparam)
{
    if (LOWORD(lparam) != HTCLIENT || !m_window)
        return false;
    SetCursor(system_cursor(m_window->cursor()));
    return true;
}

void NativeWindow::on_capture_changed(LPARAM lparam)
{
    if (m_releasing_capture || reinterpret_cast<HWND>(lparam) == m_hwnd || m_buttons_down == 0)
        return;
    // Another window took the mouse while buttons were down: their releases will not come.
    m_buttons_down = 0;
    m_clicks.reset();
    dispatch(MouseCaptureLostEvent {});
}

LRESULT NativeWindow::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Messages sent while CreateWindowExW runs come before it has returned the handle.
    if (!m_hwnd && message != WM_NCDESTROY)
        m_hwnd = hwnd;
    if (auto const hooked = run_message_hooks(hwnd, message, wparam, lparam))
        return *hooked;
    switch (message) {
    case WM_NCCALCSIZE:
        if (m_custom_titlebar && wparam)
            return on_nc_calc_size(wparam, lparam);
        break;
    case WM_MOUSEACTIVATE:
        // A popup never takes the activation: the parent keeps the keys.
        if (m_popup)
            return MA_NOACTIVATE;
        break;
    case WM_NCHITTEST:
        if (m_popup)
            return on_popup_hit_test(lparam);
        if (m_custom_titlebar)
            return on_nc_hit_test(lparam);
        break;
    case WM_NCMOUSEMOVE:
        // Over the caption and its buttons, which draw their own hover.
        if (m_custom_titlebar)
            on_mouse_move(lparam, false);
        break;
    case WM_NCMOUSELEAVE:
        m_tracking_nc_leave = false;
        m_caption_press = 0;
        dispatch(MouseExitedEvent { current_modifiers() });
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (m_custom_titlebar && is_caption_button(wparam)) {
            // Tracked here: the system's own tracking would paint its classic buttons.
            m_caption_press = static_cast<LRESULT>(wparam);
            POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
            ScreenToClient(m_hwnd, &point);
            dispatch(MouseDownEvent { MouseButton::Left, logical(point.x, point.y), current_modifiers(), 1 });
            return 0;
        }
        break;
    case WM_NCLBUTTONUP:
        if (m_custom_titlebar && is_caption_button(wparam)) {
            POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
            ScreenToClient(m_hwnd, &point);
            dispatch(MouseUpEvent { MouseButton::Left, logical(point.x, point.y), current_modifiers(), 1 });
            bool const same = m_caption_press == static_cast<LRESULT>(wparam);
            m_caption_press = 0;
            if (same) {
                if (wparam == HTMINBUTTON)
                    ShowWindow(m_hwnd, SW_MINIMIZE);
                else if (wparam == HTMAXBUTTON)
                    ShowWindow(m_hwnd, IsZoomed(m_hwnd) ? SW_RESTORE : SW_MAXIMIZE);
                else
                    PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        }
        break;
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
        // A right click on our caption is ours (the root opens its own window menu there), not
        // the system's menu.
        if (m_custom_titlebar && wparam == HTCAPTION) {
            POINT point { GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam) };
            ScreenToClient(m_hwnd, &point);
            Point const at = logical(point.x, point.y);
            if (message == WM_NCRBUTTONDOWN)
                dispatch(MouseDownEvent { MouseButton::Right, at, current_modifiers(), 1 });
            else
                dispatch(MouseUpEvent { MouseButton::Right, at, current_modifiers(), 1 });
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        on_mouse_move(lparam, true);
        return 0;
    case WM_MOUSELEAVE:
        m_tracking_leave = false;
        // While a button is held the mouse is ours wherever it goes.
        if (m_buttons_down == 0)
            dispatch(MouseExitedEvent { current_modifiers() });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        on_mouse_button(MouseButton::Left, message == WM_LBUTTONDOWN, lparam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        on_mouse_button(MouseButton::Right, message == WM_RBUTTONDOWN, lparam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        on_mouse_button(MouseButton::Middle, message == WM_MBUTTONDOWN, lparam);
        return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
        on_mouse_button(GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? MouseButton::Back : MouseButton::Forward,
            message == WM_XBUTTONDOWN, lparam);
        // Handled: no WM_APPCOMMAND follows, so the press is not seen twice.
        return TRUE;
    case WM_CAPTURECHANGED:
        on_capture_changed(lparam);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        on_wheel(message, wparam, lparam);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        on_key(message, wparam, lparam);
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt+F4, Alt+Space and F10 keep their system meaning unless a binding took them.
        if (on_key(message, wparam, lparam))
            return 0;
        break;
    case WM_CHAR:
        on_char(wparam);
        return 0;
    case WM_IME_SETCONTEXT:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_REQUEST: {
        LRESULT result = 0;
        if (on_ime_message(message, wparam, lparam, result))
            return result;
        break;
    }
    case WM_SYSCHAR:
        // Alt+letter has no menu to open here; only Alt+Space (the window menu) goes on.
        if (wparam != ' ')
            return 0;
        break;
    case WM_SYSCOMMAND:
        // Alt pressed and released alone would enter the menu loop of a window that has no menu
        // bar, and the next key would vanish into it. Alt+Space (the window menu) still works.
        if ((wparam & 0xFFF0) == SC_KEYMENU && lparam == 0)
            return 0;
        break;
    case WM_SETCURSOR:
        if (on_set_cursor(lparam))
            return TRUE;
        break;
    case WM_SIZE:
        if (wparam != SIZE_MINIMIZED && m_window) {
            m_window->resize(client_size_logical(), m_scale);
            // Drawn at once: while the user drags an edge the system's loop runs, not ours.
            draw_now();
        }
        return 0;
    case WM_GETMINMAXINFO: {
        if (m_popup)
            break;
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        int const border = resize_border();
        info->ptMinTrackSize.x = static_cast<LONG>(std::ceil(m_min_size.width * m_scale)) + 2 * border;
        info->ptMinTrackSize.y = static_cast<LONG>(std::ceil(m_min_size.height * m_scale)) + border;
        return 0;
    }
    case WM_DPICHANGED: {
        update_scale(HIWORD(wparam));
        if (m_popup) {
            // A popup's content places it: it keeps the rectangle it was moved to.
            if (m_window) {
                m_window->resize(client_size_logical(), m_scale);
                draw_now();
            }
            return 0;
        }
        auto const* suggested = reinterpret_cast<RECT const*>(lparam);
        SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
            suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (m_window) {
            m_window->resize(client_size_logical(), m_scale);
            draw_now();
        }
        return 0;
    }
    case WM_SETTINGCHANGE:
        m_clicks.set_rules(double_click_rules(m_dpi));
        read_system_look();
        break;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        if (m_window)
            m_window->set_appearance(read_appearance());
        break;
    case WM_ACTIVATE:
        if (m_window)
            m_window->set_active(LOWORD(wparam) != WA_INACTIVE);
        break;
    case WM_WINDOWPOSCHANGED: {
        // The system's handling sends WM_SIZE and WM_MOVE: observers then see the new size.
        UINT const flags = reinterpret_cast<WINDOWPOS const*>(lparam)->flags;
        LRESULT const result = DefWindowProcW(hwnd, message, wparam, lparam);
        if (m_window && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            m_window->report_bounds_changed();
        return result;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC const dc = BeginPaint(m_hwnd, &paint);
        if (m_window && m_window->is_dirty())
            m_window->draw();
        if (m_surface && dc)
            present_only(dc);
        EndPaint(m_hwnd, &paint);
        return 0;
    }
    case WM_DWMCOMPOSITIONCHANGED:
        if (m_custom_titlebar)
            extend_frame();
        break;
    case WM_ENTERSIZEMOVE:
        m_in_size_move = true;
        SetTimer(m_hwnd, g_modal_loop_timer, USER_TIMER_MINIMUM, nullptr);
        break;
    case WM_EXITSIZEMOVE:
        m_in_size_move = false;
        KillTimer(m_hwnd, g_modal_loop_timer);
        break;
    case WM_TIMER:
        if (wparam == g_modal_loop_timer) {
            m_platform.run_turn_from_modal_loop();
            return 0;
        }
        break;
    case WM_CLOSE:
        DestroyWindow(m_hwnd);
        return 0;
    case WM_GETOBJECT:
        if (m_window) {
            if (auto answer = uia::answer_get_object(*m_window, m_hwnd, wparam, lparam))
                return *answer;
        }
        break;
    case WM_DESTROY:
        uia::detach(m_hwnd);
        m_drop_target.reset();
        if (!m_destroying) {
            bool const last = m_platform.window_destroyed(*this);
            m_app.window_closed();
            // The window-closed handlers run first: what they note, the quit handlers read.
            if (last)
                (void)m_app.executor().post([](App& app) { app.quit(); });
        }
        return 0;
    case WM_NCDESTROY:
        m_hwnd = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace vumo::gui
