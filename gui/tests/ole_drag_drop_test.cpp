// The system's drag and drop: lists of files in data objects, the drop target of a window fed by
// the system's calls, files dropped on a window on screen by another process, and files dragged
// out of the program onto its own window. The tests on screen need a display (Xvfb under Wine).

#include "gui/element/div.h"
#include "gui/input/os_drag.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/ole_drop_target.h"
#include "gui/platform/win32/ole_files.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/test_window.h"
#include "gui/test/win32_test_platform.h"
#include "gui/tests/helper_process.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

TEST(OleFiles, DataObjectCarriesThePathsAsTheyAre)
{
    OleSession const ole;
    std::vector<std::vector<std::string>> const cases = {
        { "C:\\data\\report.txt" },
        { "C:\\data\\a", "C:\\data\\b c.txt", "\\\\server\\share\\d" },
        { "C:\\Ünïcödé\\文件 😀.txt" },
        { "\\\\?\\C:\\" + std::string(300, 'x') + "\\long.bin" },
        {},
    };
    for (auto const& paths : cases) {
        SCOPED_TRACE(fmt::format("{}", fmt::join(paths, " | ")));
        auto const data = make_file_data_object(paths);
        EXPECT_EQ(dropped_paths(data.get()), paths);
    }

    auto const data = make_file_data_object({ "C:\\a.txt" });
    FORMATETC text { CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL };
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);
    STGMEDIUM medium {};
    EXPECT_EQ(data->GetData(&text, &medium), DV_E_FORMATETC);
    FORMATETC stream { CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM };
    EXPECT_EQ(data->QueryGetData(&stream), DV_E_TYMED);
    // Targets list the formats before they ask.
    ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.put()), S_OK);
    FORMATETC listed {};
    ULONG fetched = 0;
    ASSERT_EQ(formats->Next(1, &listed, &fetched), S_OK);
    EXPECT_EQ(listed.cfFormat, CF_HDROP);
    EXPECT_EQ(formats->Next(1, &listed, &fetched), S_FALSE);
}

// A folder at the top left that takes files, beside an area that takes none.
class DropView {
public:
    AnyElement render()
    {
        return into_any_element(
            div().size_full().flex_row().child(div().id("folder").w(px(200)).h(px(200)).on_drop<ExternalPaths>(
                [this](ExternalPaths const& files, Window&, App&) {
                    log.push_back(fmt::format("folder got {}", fmt::join(files.paths, ", ")));
                })));
    }

    Log log;
};

// The system calls the target with screen points; this window's client area starts at (1000, 500).
TEST(OleDropTarget, TurnsTheSystemsCallsIntoFileDrops)
{
    OleSession const ole;
    struct Call {
        enum Kind { Enter, Over, Leave, Drop } kind;
        POINTL at;
        DWORD keys;
        DWORD effect; // expected
    };
    DWORD const copy = DROPEFFECT_COPY;
    DWORD const move = DROPEFFECT_MOVE;
    DWORD const none = DROPEFFECT_NONE;
    struct {
        char const* name;
        bool files;
        std::vector<Call> calls;
        Log log;
    } const cases[] = {
        { "dropped on the folder", true,
            { { Call::Enter, { 1350, 550 }, 0, none }, { Call::Over, { 1050, 550 }, 0, copy },
                { Call::Over, { 1050, 560 }, MK_SHIFT, move }, { Call::Drop, { 1050, 560 }, MK_SHIFT, move } },
            { "folder got C:\\in\\a.txt" } },
        { "dropped beside it", true,
            { { Call::Enter, { 1050, 550 }, 0, copy }, { Call::Drop, { 1350, 550 }, 0, none } }, {} },
        { "taken away", true, { { Call::Enter, { 1050, 550 }, 0, copy }, { Call::Leave, {}, 0, none } }, {} },
        // A drag of something other than files is refused throughout.
        { "no files", false, { { Call::Enter, { 1050, 550 }, 0, none }, { Call::Drop, { 1050, 550 }, 0, none } }, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestApp app;
        DropView view;
        test::TestWindow window(
            app, [&](Window&, App&) { return view.render(); }, WindowOptions { { 400, 300 } });
        auto const target = ComPtr<IDropTarget>::adopt(
            make_drop_target([&](FileDropEvent const& event) { return window.send(event); },
                [](POINT point) {
                    return Point { static_cast<float>(point.x - 1000), static_cast<float>(point.y - 500) };
                }));
        auto const data = make_file_data_object({ "C:\\in\\a.txt" });
        IDataObject* offered = c.files ? data.get() : nullptr;
        for (auto const& call : c.calls) {
            DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            switch (call.kind) {
            case Call::Enter:
                EXPECT_EQ(target->DragEnter(offered, call.keys, call.at, &effect), S_OK);
                break;
            case Call::Over:
                EXPECT_EQ(target->DragOver(call.keys, call.at, &effect), S_OK);
                break;
            case Call::Leave:
                EXPECT_EQ(target->DragLeave(), S_OK);
                effect = DROPEFFECT_NONE;
                break;
            case Call::Drop:
                EXPECT_EQ(target->Drop(offered, call.keys, call.at, &effect), S_OK);
                break;
            }
            EXPECT_EQ(effect, call.effect) << "call " << static_cast<int>(call.kind);
        }
        EXPECT_EQ(view.log, c.log);
        EXPECT_FALSE(window.window().active_drag());
    }
}

// ---- On screen

void send_mouse(DWORD flags)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

class OleDragDrop : public test::Win32AppTest {
protected:
    void SetUp() override
    {
        test::Win32AppTest::SetUp();
        if (!app)
            return;
        WindowOptions options;
        options.viewport = { 400, 300 };
        options.title = "drop here";
        options.custom_titlebar = false;
        native = open_window(options, [this](Window&, App&) { return view.render(); });
        ASSERT_TRUE(native);
        // Above any other window on the display, so that the drop lands here.
        SetWindowPos(native->hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        pump(200ms);
    }

    void TearDown() override
    {
        if (native)
            platform->close_window(native->id());
        test::Win32AppTest::TearDown();
    }

    void pump(Duration how_long)
    {
        platform->run_until(
            *app, [] { return false; }, how_long);
    }

    // The folder's centre on the screen.
    POINT folder_on_screen() const
    {
        float const scale = native->scale_factor();
        POINT point { static_cast<LONG>(100 * scale), static_cast<LONG>(100 * scale) };
        ClientToScreen(native->hwnd(), &point);
        return point;
    }

    DropView view;
    NativeWindow* native = nullptr;
};

// Runs the helper's drag onto `at` and the loop until the helper ends; its exit code, or none
// when it had to be stopped.
std::optional<DWORD> run_helper_drag(Win32Platform& platform, App& app, POINT at)
{
    return test::run_helper_process(platform, app, L"gui_drag_helper.exe",
        std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" \"C:\\from another\\a.txt\" C:\\b.txt");
}

TEST_F(OleDragDrop, FileDroppedFromAnotherProcessArrives)
{
    // The pointer is the display's, shared with every program on it: another test program that
    // moves it while the helper drags spoils that drag, which is then run once more.
    std::optional<DWORD> code;
    for (int attempt = 1; attempt <= 2 && view.log.empty(); ++attempt) {
        code = run_helper_drag(*platform, *app, folder_on_screen());
        if (view.log.empty())
            std::printf(
                "drag %d of the helper ended with %ld and no drop\n", attempt, code ? static_cast<long>(*code) : -1L);
    }
    ASSERT_TRUE(code) << "the helper's drag did not end";
    EXPECT_EQ(*code, 0u) << "0 dropped, 2 refused, 3 cancelled, 1 failed";
    EXPECT_EQ(view.log, (Log { "folder got C:\\from another\\a.txt, C:\\b.txt" }));
}

Task<void> drag_out(AsyncApp cx, std::optional<Result<DropEffect>>& result)
{
    auto drag = drag_files_out(cx, { { "C:\\out\\one.txt", "C:\\out\\two.txt" } });
    result = co_await drag;
}

TEST_F(OleDragDrop, FilesDraggedOutLandOnTheProgramsOwnWindow)
{
    POINT const at = folder_on_screen();
    SetCursorPos(at.x, at.y);
    pump(100ms);
    // The button goes down on the folder, and comes up a little further on while the system's
    // drag runs.
    send_mouse(MOUSEEVENTF_LEFTDOWN);
    pump(100ms);
    std::thread hand([] {
        std::this_thread::sleep_for(400ms);
        INPUT input {};
        input.type = INPUT_MOUSE;
        input.mi.dx = 3;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof input);
        std::this_thread::sleep_for(300ms);
        send_mouse(MOUSEEVENTF_LEFTUP);
    });
    std::optional<Result<DropEffect>> result;
    auto task = app->executor().spawn(drag_out(AsyncApp(*app), result));
    bool const done = platform->run_until(
        *app, [&] { return result.has_value(); }, 10s);
    hand.join();
    ASSERT_TRUE(done) << "the drag did not end";
    ASSERT_TRUE(*result) << result->error().to_string();
    EXPECT_EQ(**result, DropEffect::Copy);
    EXPECT_EQ(view.log, (Log { "folder got C:\\out\\one.txt, C:\\out\\two.txt" }));
}

TEST_F(OleDragDrop, NoDragStartsOnceTheButtonIsUp)
{
    std::optional<Result<DropEffect>> result;
    auto task = app->executor().spawn(drag_out(AsyncApp(*app), result));
    ASSERT_TRUE(platform->run_until(
        *app, [&] { return result.has_value(); }, 5s));
    ASSERT_TRUE(*result);
    EXPECT_EQ(**result, DropEffect::None);
    EXPECT_TRUE(view.log.empty());
}

} // namespace
} // namespace vumo::gui
