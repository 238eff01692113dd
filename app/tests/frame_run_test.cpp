// vumo.exe as a user starts it, with the tabs in the title bar: its own caption answers Windows'
// hit test (the buttons, the band below the tabs, the free part of the row), the window is saved
// as vumo-title-bar.png from the screen, and a middle click on its only tab closes the window and
// ends the program. Needs a display (Xvfb under Wine).

#include "gui/render/image.h"
#include "gui/tests/d2d_support.h"
#include "platform/testing/child_process.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

struct ProcessWindows {
    DWORD process_id;
    std::vector<HWND> found;
};

std::vector<HWND> visible_windows_of(DWORD process_id)
{
    ProcessWindows search { process_id, {} };
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<ProcessWindows*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner == s->process_id && IsWindowVisible(hwnd))
                s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window's client area from the screen, as the user sees it.
gui::RasterImage grab_client(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    POINT origin {};
    ClientToScreen(hwnd, &origin);
    int const width = client.right;
    int const height = client.bottom;
    gui::RasterImage image;
    if (width <= 0 || height <= 0)
        return image;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ const old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.pixels.resize(image.stride() * image.height);
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), image.pixels.data(), &info, DIB_RGB_COLORS);
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 0xFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

LRESULT hit_test(HWND hwnd, int x, int y)
{
    POINT point { x, y };
    ClientToScreen(hwnd, &point);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
}

} // namespace

TEST(FrameRun, TheProgramsOwnCaptionAndTabsAnswerTheSystemAndTheUser)
{
    if (!GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    // Settings of its own, with the tabs in the title bar.
    std::filesystem::path const data
        = std::filesystem::temp_directory_path() / ("vumo-frame-run-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(data / "Vumo");
    std::ofstream(data / "Vumo" / "settings.json") << R"({"tab_layout": "horizontal", "tab_strip_place": "title_bar"})";

    test::ChildProcess vumo;
    ASSERT_TRUE(vumo.start(test::command_line(test::program_beside_test(L"vumo.exe"), L"C:\\"),
        { .environment
            = { { L"VUMO_LOG_STDERR", L"" }, { L"APPDATA", data.wstring() }, { L"LOCALAPPDATA", data.wstring() } } }));
    HWND window = nullptr;
    wchar_t title[64] {};
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(vumo.running()) << "vumo.exe ended early: " << vumo.output();
        auto const windows = visible_windows_of(vumo.id());
        if (windows.empty())
            continue;
        window = windows.front();
        GetWindowTextW(window, title, 64);
        if (std::wstring_view(title) == L"C:\\ - Vumo")
            break;
    }
    ASSERT_NE(window, nullptr) << "vumo.exe showed no window";
    EXPECT_STREQ(title, L"C:\\ - Vumo");
    // Its frames are drawn a moment after the title changes.
    std::this_thread::sleep_for(500ms);

    RECT client {};
    GetClientRect(window, &client);
    int const width = client.right;
    // The row is 48 high; the caption buttons are 32 wide with 2 between them, 8
    // from the end.
    EXPECT_EQ(hit_test(window, width - 8 - 16, 24), HTCLOSE);
    EXPECT_EQ(hit_test(window, width - 8 - 32 - 2 - 16, 24), HTMAXBUTTON);
    EXPECT_EQ(hit_test(window, width - 8 - 2 * 34 - 16, 24), HTMINBUTTON);
    EXPECT_EQ(hit_test(window, 150, 44), HTCAPTION) << "the band below the tab";
    EXPECT_EQ(hit_test(window, 150, 24), HTCLIENT) << "the tab";
    EXPECT_EQ(hit_test(window, width / 2 + 100, 24), HTCAPTION) << "the free part of the row";
    EXPECT_EQ(hit_test(window, 150, 200), HTCLIENT);

    std::string const saved = gui::test::save_artifact(grab_client(window), "vumo-title-bar");
    std::printf("vumo-title-bar: %s\n", saved.c_str());

    // A middle click on the only tab closes it, and with it the window and the
    // program.
    PostMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(150, 24));
    PostMessageW(window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(150, 24));
    PostMessageW(window, WM_MBUTTONUP, 0, MAKELPARAM(150, 24));
    EXPECT_EQ(vumo.wait(30s), 0u) << vumo.output();
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
}
