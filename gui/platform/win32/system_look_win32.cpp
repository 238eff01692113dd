#include "gui/platform/win32/system_look.h"
#include "platform/system_dll.h"

#include <windows.h>

namespace vumo::gui {
namespace {

std::optional<uint32_t> read_user_dword(wchar_t const* sub_key, wchar_t const* value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, sub_key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

using DwmGetColorizationColorFn = HRESULT(WINAPI*)(DWORD*, BOOL*);

// dwmapi.dll is looked up at run time: a system without it simply has no colourisation colour.
DwmGetColorizationColorFn dwm_colorization()
{
    static auto const s_fn
        = reinterpret_cast<DwmGetColorizationColorFn>(system_dll_function("dwmapi.dll", "DwmGetColorizationColor"));
    return s_fn;
}

template<class T> std::optional<T> system_parameter(UINT action)
{
    T value {};
    if (!SystemParametersInfoW(action, 0, &value, 0))
        return std::nullopt;
    return value;
}

} // namespace

uint32_t accent_from_abgr(uint32_t abgr)
{
    uint32_t const red = abgr & 0xFF;
    uint32_t const green = (abgr >> 8) & 0xFF;
    uint32_t const blue = (abgr >> 16) & 0xFF;
    return (red << 16) | (green << 8) | blue;
}

Appearance read_appearance()
{
    Appearance appearance;
    auto const light
        = read_user_dword(L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme");
    appearance.mode = light && *light == 0 ? AppearanceMode::Dark : AppearanceMode::Light;
    if (auto const accent = read_user_dword(L"Software\\Microsoft\\Windows\\DWM", L"AccentColor")) {
        appearance.accent = accent_from_abgr(*accent);
    } else if (auto const get = dwm_colorization()) {
        DWORD argb = 0;
        BOOL opaque = FALSE;
        if (SUCCEEDED(get(&argb, &opaque)))
            appearance.accent = argb & 0xFFFFFF;
    }
    return appearance;
}

SystemSettings read_system_settings()
{
    SystemSettings settings;
    if (auto const animations = system_parameter<BOOL>(SPI_GETCLIENTAREAANIMATION))
        settings.animations = *animations != FALSE;
    if (auto const lines = system_parameter<UINT>(SPI_GETWHEELSCROLLLINES))
        settings.wheel_scroll_lines = *lines == WHEEL_PAGESCROLL ? std::nullopt : std::optional<uint32_t>(*lines);
    if (auto const chars = system_parameter<UINT>(SPI_GETWHEELSCROLLCHARS))
        settings.wheel_scroll_chars = *chars;
    if (auto const cues = system_parameter<BOOL>(SPI_GETKEYBOARDCUES))
        settings.keyboard_cues = *cues != FALSE;
    if (auto const hover = system_parameter<UINT>(SPI_GETMOUSEHOVERTIME); hover && *hover > 0)
        settings.mouse_hover_ms = *hover;
    settings.double_click_ms = GetDoubleClickTime();
    UINT const blink = GetCaretBlinkTime();
    if (blink == INFINITE)
        settings.caret_blink_ms = std::nullopt;
    else if (blink > 0)
        settings.caret_blink_ms = blink;
    return settings;
}

} // namespace vumo::gui
