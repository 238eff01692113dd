// Text in a window on screen: the clipboard's text, and the input method's messages reaching the
// focused field's input handler and placing the input method's windows by its text. No input
// method runs under a bare X server, so the tests send the messages an input method would.
// Needs a display (Xvfb under Wine); skipped without one.

#include "gui/platform/clipboard.h"
#include "gui/platform/win32/global_memory.h"
#include "gui/platform/win32/native_window.h"
#include "gui/platform/win32/win32_platform.h"
#include "gui/test/win32_test_platform.h"
#include "gui/tests/composing_text.h"
#include "gui/text/fixed_text_system.h"
#include "platform/environment.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <chrono>
#include <cstring>
#include <string>

namespace vumo::gui {
namespace {

using namespace std::chrono_literals;

class Win32TextWindow : public test::Win32AppTest {
protected:
    void SetUp() override
    {
        test::Win32AppTest::SetUp();
        if (!app)
            return;
        WindowOptions window_options;
        window_options.viewport = { 400, 200 };
        window_options.title = "text";
        native = open_window(window_options, [this](Window&, App&) -> AnyElement {
            return div().size_full().pt(px(40)).pl(px(30)).child(test::FieldElement("field", focus, field));
        });
        ASSERT_TRUE(native);
        hwnd = native->hwnd();
        native->window().focus(focus);
        settle();
    }
    void TearDown() override
    {
        if (native)
            platform->close_window(native->id());
        app.reset();
    }

    int device(float logical) const { return static_cast<int>(std::lround(logical * native->scale_factor())); }

    NativeWindow* native = nullptr;
    HWND hwnd = nullptr;
    FocusHandle focus;
    std::shared_ptr<test::ComposingText> field = std::make_shared<test::ComposingText>();
};

class InputContextReader {
public:
    explicit InputContextReader(HWND hwnd)
        : m_hwnd(hwnd)
        , m_context(ImmGetContext(hwnd))
    {
    }
    InputContextReader(InputContextReader const&) = delete;
    InputContextReader& operator=(InputContextReader const&) = delete;
    ~InputContextReader()
    {
        if (m_context)
            ImmReleaseContext(m_hwnd, m_context);
    }
    HIMC get() const { return m_context; }

private:
    HWND m_hwnd;
    HIMC m_context;
};

// What another program reads from the clipboard, and what it puts there.
std::optional<std::wstring> raw_clipboard_text(HWND owner)
{
    if (!OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::wstring> text;
    if (HANDLE const data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto const* units = static_cast<wchar_t const*>(GlobalLock(data))) {
            text = std::wstring(units);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool put_raw_clipboard_text(HWND owner, std::wstring const& text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    size_t const bytes = (text.size() + 1) * sizeof(wchar_t);
    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    std::memcpy(GlobalLock(memory.get()), text.c_str(), bytes);
    GlobalUnlock(memory.get());
    bool const set = SetClipboardData(CF_UNICODETEXT, memory.get()) != nullptr;
    if (set)
        (void)memory.release();
    CloseClipboard();
    return set;
}

TEST_F(Win32TextWindow, ClipboardTextGoesBothWays)
{
    struct {
        char const* name;
        std::string text;
    } const cases[] = {
        { "plain", "report.txt" },
        { "beyond Latin and beyond the first plane",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE3\x81\x8B\xE3\x81\xAA \xF0\x9F\x98\x80" },
        { "line breaks as they are", "one\r\ntwo\nthree" },
        { "empty", "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_clipboard_text(*app, c.text));
        auto const read = read_clipboard_text(*app);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, std::optional<std::string>(c.text));
        EXPECT_EQ(raw_clipboard_text(hwnd), std::optional<std::wstring>(to_wide_nul(c.text).c_str()));
    }

    // Another program's text.
    ASSERT_TRUE(put_raw_clipboard_text(hwnd, L"from elsewhere \u00E9"));
    EXPECT_EQ(*read_clipboard_text(*app), std::optional<std::string>("from elsewhere \xC3\xA9"));

    // Nothing that is text.
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    CloseClipboard();
    auto const none = read_clipboard_text(*app);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::nullopt);
}

TEST_F(Win32TextWindow, InputMethodMessagesReachTheFocusedField)
{
    field->text = "abc";
    field->move_to(2);

    // The composition window goes to the caret; the candidate list below the caret's line.
    SendMessageW(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
    InputContextReader const context(hwnd);
    COMPOSITIONFORM composition {};
    ASSERT_TRUE(ImmGetCompositionWindow(context.get(), &composition));
    EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_POINT));
    EXPECT_EQ(composition.ptCurrentPos.x, device(30 + 20));
    EXPECT_EQ(composition.ptCurrentPos.y, device(40));
    CANDIDATEFORM candidate { 0, 0, {}, {} };
    ASSERT_TRUE(ImmGetCandidateWindow(context.get(), 0, &candidate));
    EXPECT_EQ(candidate.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    EXPECT_EQ(candidate.rcArea.left, device(50));
    EXPECT_EQ(candidate.rcArea.top, device(40));
    EXPECT_EQ(candidate.rcArea.bottom, device(40 + 24));

    // Where a character of the composition lies, on the screen.
    native->window().dispatch_input(ImeEvent { ImeCompositionUpdate { "kan", {} } });
    IMECHARPOSITION position {};
    position.dwSize = sizeof(position);
    position.dwCharPos = 1;
    ASSERT_EQ(SendMessageW(hwnd, WM_IME_REQUEST, IMR_QUERYCHARPOSITION, reinterpret_cast<LPARAM>(&position)), 1);
    POINT expected { device(30 + 30), device(40) };
    ClientToScreen(hwnd, &expected);
    EXPECT_EQ(position.pt.x, expected.x);
    EXPECT_EQ(position.pt.y, expected.y);
    EXPECT_EQ(position.cLineHeight, static_cast<UINT>(device(24)));

    // Emptied by the input method: what was composed goes.
    EXPECT_EQ(field->text, "abkanc");
    SendMessageW(hwnd, WM_IME_COMPOSITION, 0, 0);
    SendMessageW(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
    EXPECT_EQ(field->text, "abc");
    EXPECT_EQ(field->composition, std::nullopt);

    // Typed characters, a pair of units joined.
    PostMessageW(hwnd, WM_CHAR, 0xD83D, 0);
    PostMessageW(hwnd, WM_CHAR, 0xDE00, 0);
    (void)platform->run_until(
        *app, [&] { return field->text.size() > 3; }, 2s);
    EXPECT_EQ(field->text,
        "ab\xF0\x9F\x98\x80"
        "c");
}

} // namespace
} // namespace vumo::gui
