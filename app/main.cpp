// vumo.exe. Until the interactive application is built, a start opens a plain window that names
// the version and the folder it was asked to open; closing it ends the program with exit code 0.

#include "app/logging.h"
#include "app/startup.h"
#include "app/version.h"
#include "platform/current_locale.h"
#include "platform/log.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

#include <windows.h>

#include <string>

namespace {

constexpr wchar_t window_class[] = L"VumoFrame";
std::wstring g_text;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        InflateRect(&client, -16, -16);
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc, g_text.c_str(), static_cast<int>(g_text.size()), &client, DT_LEFT | DT_TOP | DT_WORDBREAK);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // The log file needs the local data folder, which this start does not look up yet.
    vumo::app::init_logging(std::nullopt);

    std::wstring target;
    for (int i = 1; i < __argc; ++i)
        target += (target.empty() ? L"" : L" ") + std::wstring(__wargv[i]);
    VUMO_LOG_INFO("vumo_app::main", "opening {}", target.empty() ? std::string("nothing") : vumo::to_utf8(target));

    vumo::set_current_locale(vumo::ui_language());
    // Nothing shows type names yet, so their notices are dropped.
    (void)vumo::app::on_app_started();

    g_text = L"Vumo " + vumo::to_wide_nul(vumo::app::version_text()) + L"\n\n"
        + (target.empty() ? std::wstring(L"No folder was named.") : L"Folder: " + target);

    WNDCLASSEXW wc { sizeof(wc) };
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = window_class;
    if (!RegisterClassExW(&wc))
        return 0;
    HWND hwnd = CreateWindowExW(0, window_class, L"Vumo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 960, 640,
        nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return 0;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
