// vumo.exe as a user starts it, in each place of its tabs, driven by the messages Windows posts:
// its own caption answers Windows' hit test (the buttons, the band below the tabs, the free part
// of the row), tabs open and close, the window is saved from the screen as vumo-*.png, and a
// middle click on the last tab closes the window and ends the program. Needs a display (Xvfb
// under Wine).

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

// The window from the screen, as the user sees it. The program draws its own caption, so what is
// seen is the client area: the window's rectangle also holds the invisible resize borders.
gui::RasterImage grab_window(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    RECT const rect { origin.x, origin.y, origin.x + client.right, origin.y + client.bottom };
    int const width = rect.right - rect.left;
    int const height = rect.bottom - rect.top;
    gui::RasterImage image;
    if (width <= 0 || height <= 0)
        return image;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ const old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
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

// vumo.exe started on C:\ with settings of its own, its window placed at the screen's corner
// (Wine may place a window without a system caption partly above the screen) and drawn.
class RunningVumo {
public:
    explicit RunningVumo(std::string const& settings)
        : m_data(std::filesystem::temp_directory_path()
            / ("vumo-frame-run-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++s_runs)))
    {
        std::filesystem::create_directories(m_data / "Vumo");
        std::ofstream(m_data / "Vumo" / "settings.json") << settings;
    }
    ~RunningVumo()
    {
        if (m_vumo.running())
            m_vumo.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_data, ignored);
    }

    // The program's window once it names its place; none when it showed none in time.
    HWND start()
    {
        bool const started = m_vumo.start(test::command_line(test::program_beside_test(L"vumo.exe"), L"C:\\"),
            { .environment = { { L"VUMO_LOG_STDERR", L"" }, { L"APPDATA", m_data.wstring() },
                  { L"LOCALAPPDATA", m_data.wstring() } } });
        EXPECT_TRUE(started);
        if (!started)
            return nullptr;
        wchar_t title[64] {};
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(50ms);
            if (!m_vumo.running()) {
                ADD_FAILURE() << "vumo.exe ended early: " << m_vumo.output();
                return nullptr;
            }
            auto const windows = visible_windows_of(m_vumo.id());
            if (windows.empty())
                continue;
            GetWindowTextW(windows.front(), title, 64);
            if (std::wstring_view(title) != L"C:\\ - Vumo")
                continue;
            m_window = windows.front();
            SetWindowPos(m_window, nullptr, 0, 0, 1200, 760, SWP_NOZORDER | SWP_NOACTIVATE);
            settle();
            return m_window;
        }
        ADD_FAILURE() << "vumo.exe showed no window named after C:\\";
        return nullptr;
    }
    // Its frames are drawn a moment after a change.
    static void settle() { std::this_thread::sleep_for(500ms); }

    // A press and release at a point of the client area, as Windows posts them.
    void click(UINT down, UINT up, WPARAM held, int x, int y)
    {
        PostMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        PostMessageW(m_window, down, held, MAKELPARAM(x, y));
        PostMessageW(m_window, up, 0, MAKELPARAM(x, y));
        settle();
    }
    void middle_click(int x, int y) { click(WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, x, y); }
    void left_click(int x, int y) { click(WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, x, y); }

    void save(std::string const& name)
    {
        std::string const saved = gui::test::save_artifact(grab_window(m_window), name);
        std::printf("%s: %s\n", name.c_str(), saved.c_str());
    }
    bool running() const { return m_vumo.running(); }
    // The exit code once the program ended by itself within 30 s.
    std::optional<uint32_t> wait() { return m_vumo.wait(30s); }
    std::string output() { return m_vumo.output(); }

private:
    static inline int s_runs = 0;
    std::filesystem::path m_data;
    test::ChildProcess m_vumo;
    HWND m_window = nullptr;
};

} // namespace

// The tabs in the title bar: the caption answers Windows' hit test; the new-tab button opens a
// second tab, a middle click closes it, and closing the last tab ends the program.
TEST(FrameRun, TheProgramsOwnCaptionAndTabsAnswerTheSystemAndTheUser)
{
    if (!GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    RunningVumo vumo(R"({"tab_layout": "horizontal", "tab_strip_place": "title_bar"})");
    HWND const window = vumo.start();
    ASSERT_NE(window, nullptr);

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

    // The first tab is 200 wide after the workspaces button (8 + 32 + 4); the new-tab button
    // follows it 4 further on and opens a second tab, made active, 200 wide too.
    vumo.left_click(44 + 200 + 4 + 16, 24);
    vumo.save("vumo-title-bar");
    vumo.middle_click(44 + 200 + 4 + 100, 24);
    ASSERT_TRUE(vumo.running()) << "the second tab closed, not the window: " << vumo.output();
    vumo.middle_click(150, 24);
    EXPECT_EQ(vumo.wait(), 0u) << vumo.output();
}

// The tabs in a row of their own and down the sidebar: each way, a click on a tab activates it
// and a middle click on the only tab closes the window and ends the program.
TEST(FrameRun, TheTabsInTheirOwnRowAndDownTheSidebar)
{
    if (!GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    struct {
        char const* settings;
        char const* png;
        // The middle of the only tab: in the row below the 40 high head row, after the 248 wide
        // sidebar column; down the column, below its 40 high head, the list's padding and header.
        int x, y;
    } const cases[] = {
        { R"({"tab_layout": "horizontal", "tab_strip_place": "own_row"})", "vumo-own-row", 248 + 100, 40 + 20 },
        { R"({"tab_layout": "vertical"})", "vumo-vertical", 100, 40 + 8 + 28 + 2 + 15 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.png);
        RunningVumo vumo(c.settings);
        HWND const window = vumo.start();
        ASSERT_NE(window, nullptr);
        vumo.left_click(c.x, c.y);
        vumo.save(c.png);
        ASSERT_TRUE(vumo.running()) << vumo.output();
        vumo.middle_click(c.x, c.y);
        EXPECT_EQ(vumo.wait(), 0u) << vumo.output();
    }
}
