// vumo.exe. The command line picks the process's role (app/start/app_main.h). Until the
// interactive application is built, an interactive start opens a plain window that names the
// version and the folder it was asked to open; closing it ends the program with exit code 0.

#include "app/logging.h"
#include "app/start/app_main.h"
#include "app/startup.h"
#include "app/version.h"
#include "platform/current_locale.h"
#include "platform/log.h"
#include "platform/ui_language.h"
#include "platform/utf.h"

#include <windows.h>

#include <string>
#include <vector>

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

// The interactive start until the application itself is built.
void run_placeholder_window(vumo::app::StartOptions options)
{
    HINSTANCE const instance = GetModuleHandleW(nullptr);
    // The log file needs the local data folder, which this start does not look up yet.
    vumo::app::init_logging(std::nullopt);

    std::wstring const target = options.path.value_or(std::wstring());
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
        return;
    HWND hwnd = CreateWindowExW(0, window_class, L"Vumo", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 960, 640,
        nullptr, nullptr, instance, nullptr);
    if (!hwnd)
        return;
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The arguments exactly as Windows split them: a path that is not valid Unicode stays intact.
    std::vector<std::wstring> args;
    for (int i = 1; i < __argc; ++i)
        args.emplace_back(__wargv[i]);
    return vumo::app::app_main(args, run_placeholder_window);
}
