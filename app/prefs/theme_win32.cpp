#include "app/prefs/theme.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <oleauto.h>

namespace vumo::app {

namespace {

// Not in MinGW's headers for our target version; the values are the system's.
constexpr DWORD dwmwa_use_immersive_dark_mode = 20;
constexpr DWORD dwmwa_systembackdrop_type = 38;

using DwmGetColorizationColorFn = HRESULT(WINAPI*)(DWORD*, BOOL*);
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, void const*, DWORD);

// The Desktop Window Manager's entry points, looked up once: a system without them (or a
// compatibility layer that lacks one) gets none and the feature stays off.
struct Dwm {
    DwmGetColorizationColorFn get_colorization = nullptr;
    DwmSetWindowAttributeFn set_window_attribute = nullptr;
};

Dwm const& dwm()
{
    static OnceCell<Dwm> cell;
    return cell.get_or_init([] {
        Dwm entry_points;
        entry_points.get_colorization
            = reinterpret_cast<DwmGetColorizationColorFn>(system_dll_function("dwmapi.dll", "DwmGetColorizationColor"));
        entry_points.set_window_attribute
            = reinterpret_cast<DwmSetWindowAttributeFn>(system_dll_function("dwmapi.dll", "DwmSetWindowAttribute"));
        return entry_points;
    });
}

std::optional<uint32_t> read_registry_dword(HKEY root, wchar_t const* sub_key, wchar_t const* value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueW(root, sub_key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

bool compute_backdrop_available_now()
{
    auto const version = windows_version();
    if (!version)
        return false;
    return compute_backdrop_available(version->major, version->build, environment_variable("VUMO_NO_MICA").has_value(),
        environment_variable("VUMO_THEME").has_value());
}

class Win32ThemeSystem final : public ThemeSystem {
public:
    explicit Win32ThemeSystem(HWND window)
        : m_window(window)
    {
    }

    std::optional<std::string> theme_variable() override { return environment_variable("VUMO_THEME"); }

    bool system_dark() override
    {
        auto const light = read_registry_dword(HKEY_CURRENT_USER,
            L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme");
        return light && *light == 0;
    }

    std::optional<uint32_t> registry_accent() override
    {
        return read_registry_dword(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\DWM", L"AccentColor");
    }

    std::optional<uint32_t> dwm_colorization() override
    {
        DWORD colour = 0;
        BOOL opaque = FALSE;
        if (dwm().get_colorization && SUCCEEDED(dwm().get_colorization(&colour, &opaque)))
            return colour;
        // A failed call leaves error information on the thread that a later COM call would report.
        SetErrorInfo(0, nullptr);
        return std::nullopt;
    }

    bool backdrop_available() override
    {
        static OnceCell<bool> available;
        return available.get_or_init(compute_backdrop_available_now);
    }

    bool is_win32_window() override { return m_window != nullptr; }

    void set_dark_frame(bool dark) override
    {
        BOOL const value = dark ? TRUE : FALSE;
        auto const result = set_attribute(dwmwa_use_immersive_dark_mode, &value, sizeof value);
        if (FAILED(result))
            VUMO_LOG_DEBUG("vumo_platform::windows", "could not set a dark ({}) window frame: {}", int(value),
                log_text_for_os_error(result, system_message(result)));
    }

    void set_backdrop(BackdropKind kind) override
    {
        if (!m_window)
            return;
        // The system's backdrop types: 1 none, 2 Mica, 3 acrylic, 4 Mica Alt.
        DWORD const type = kind == BackdropKind::Mica ? 2
            : kind == BackdropKind::Acrylic           ? 3
            : kind == BackdropKind::MicaAlt           ? 4
                                                      : 1;
        auto const result = set_attribute(dwmwa_systembackdrop_type, &type, sizeof type);
        if (FAILED(result))
            VUMO_LOG_DEBUG("vumo_platform::windows", "could not set the window backdrop ({}): {}", type,
                log_text_for_os_error(result, system_message(result)));
    }

private:
    HRESULT set_attribute(DWORD attribute, void const* value, DWORD size)
    {
        if (!m_window || !dwm().set_window_attribute)
            return E_NOTIMPL;
        return dwm().set_window_attribute(m_window, attribute, value, size);
    }

    HWND m_window;
};

} // namespace

std::unique_ptr<ThemeSystem> make_win32_theme_system(void* window)
{
    return std::make_unique<Win32ThemeSystem>(static_cast<HWND>(window));
}

} // namespace vumo::app
