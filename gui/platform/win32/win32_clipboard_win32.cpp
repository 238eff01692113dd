#include "gui/platform/win32/win32_clipboard.h"
#include "gui/platform/win32/global_memory.h"
#include "gui/platform/win32/win32_platform.h"
#include "platform/utf.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace vumo::gui {

namespace {

wchar_t const g_owner_class[] = L"VumoClipboardOwner";

// Holds the clipboard open; closes it when it goes.
class OpenedClipboard {
public:
    static Result<OpenedClipboard> open(HWND owner)
    {
        // Another program (a clipboard manager, say) may have it open for a moment.
        constexpr int attempts = 10;
        for (int attempt = 0;; ++attempt) {
            if (OpenClipboard(owner))
                return OpenedClipboard();
            DWORD const error = GetLastError();
            if (attempt + 1 == attempts)
                return Error::from_win32(error, "OpenClipboard");
            Sleep(10);
        }
    }
    OpenedClipboard(OpenedClipboard&& other) noexcept
        : m_open(std::exchange(other.m_open, false))
    {
    }
    OpenedClipboard(OpenedClipboard const&) = delete;
    OpenedClipboard& operator=(OpenedClipboard const&) = delete;
    OpenedClipboard& operator=(OpenedClipboard&&) = delete;
    ~OpenedClipboard()
    {
        if (m_open)
            CloseClipboard();
    }

private:
    OpenedClipboard() = default;
    bool m_open = true;
};

} // namespace

Win32Clipboard::~Win32Clipboard()
{
    if (m_owner)
        DestroyWindow(m_owner);
}

Result<HWND> Win32Clipboard::ensure_owner()
{
    if (m_owner)
        return m_owner;
    static Result<void> const s_registered = []() -> Result<void> {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = g_owner_class;
        if (!RegisterClassExW(&wc))
            return Error::from_win32(GetLastError(), "RegisterClassExW");
        return {};
    }();
    if (!s_registered)
        return s_registered.error();
    m_owner = CreateWindowExW(
        0, g_owner_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!m_owner)
        return Error::from_win32(GetLastError(), "CreateWindowExW");
    return m_owner;
}

Result<std::optional<std::string>> Win32Clipboard::read_text()
{
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::optional<std::string>();
    auto const opened = VUMO_TRY(OpenedClipboard::open(VUMO_TRY(ensure_owner())));
    HANDLE const data = GetClipboardData(CF_UNICODETEXT);
    if (!data) {
        // Emptied between the check and the opening.
        if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
            return std::optional<std::string>();
        return Error::from_win32(GetLastError(), "GetClipboardData");
    }
    auto const* units = static_cast<wchar_t const*>(GlobalLock(data));
    if (!units)
        return Error::from_win32(GetLastError(), "GlobalLock");
    // The text ends at its terminator, or at the end of the block when a program left it out.
    size_t const capacity = GlobalSize(data) / sizeof(wchar_t);
    size_t length = 0;
    while (length < capacity && units[length] != 0)
        ++length;
    std::string text = to_utf8({ units, length });
    GlobalUnlock(data);
    return std::optional<std::string>(std::move(text));
}

Result<void> Win32Clipboard::write_text(std::string_view text)
{
    std::wstring const units = to_wide_nul(text);
    size_t const bytes = (wcslen(units.c_str()) + 1) * sizeof(wchar_t);
    // Freed unless the clipboard takes it.
    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        return Error::from_win32(GetLastError(), "GlobalAlloc");
    void* const target = GlobalLock(memory.get());
    if (!target)
        return Error::from_win32(GetLastError(), "GlobalLock");
    std::memcpy(target, units.c_str(), bytes);
    GlobalUnlock(memory.get());

    auto const opened = VUMO_TRY(OpenedClipboard::open(VUMO_TRY(ensure_owner())));
    if (!EmptyClipboard())
        return Error::from_win32(GetLastError(), "EmptyClipboard");
    if (!SetClipboardData(CF_UNICODETEXT, memory.get()))
        return Error::from_win32(GetLastError(), "SetClipboardData");
    // The clipboard owns the memory now.
    (void)memory.release();
    return {};
}

} // namespace vumo::gui

namespace vumo::gui {

Clipboard* Win32Platform::clipboard()
{
    if (!m_clipboard)
        m_clipboard = std::make_shared<Win32Clipboard>();
    return m_clipboard.get();
}

} // namespace vumo::gui
