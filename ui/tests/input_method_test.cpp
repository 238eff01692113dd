// The text input places the IME's composition and candidate windows next to its caret. This
// checks that the input-method context of a window takes those positions and gives them back.

#include "platform/handle.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <imm.h>

#include <string>

namespace vumo {
namespace {

struct WindowTraits {
    using Type = HWND;
    static Type invalid() { return nullptr; }
    static void close(Type h) { DestroyWindow(h); }
};
using UniqueWindow = UniqueHandle<WindowTraits>;

wchar_t const g_class_name[] = L"VumoInputMethodTest";

class ScopedWindowClass {
public:
    ScopedWindowClass()
    {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = g_class_name;
        m_atom = RegisterClassExW(&wc);
    }
    ~ScopedWindowClass()
    {
        if (m_atom)
            UnregisterClassW(g_class_name, GetModuleHandleW(nullptr));
    }
    ScopedWindowClass(ScopedWindowClass const&) = delete;
    ScopedWindowClass& operator=(ScopedWindowClass const&) = delete;

    ATOM atom() const { return m_atom; }

private:
    ATOM m_atom = 0;
};

// ImmGetContext and ImmReleaseContext come in pairs, and the release needs the window too.
class ScopedInputContext {
public:
    explicit ScopedInputContext(HWND window)
        : m_window(window)
        , m_context(ImmGetContext(window))
    {
    }
    ~ScopedInputContext()
    {
        if (m_context)
            ImmReleaseContext(m_window, m_context);
    }
    ScopedInputContext(ScopedInputContext const&) = delete;
    ScopedInputContext& operator=(ScopedInputContext const&) = delete;

    HIMC get() const { return m_context; }

private:
    HWND m_window;
    HIMC m_context;
};

std::string describe(POINT p) { return fmt::format("({}, {})", p.x, p.y); }
std::string describe(RECT r) { return fmt::format("({}, {})-({}, {})", r.left, r.top, r.right, r.bottom); }

TEST(InputMethod, ContextKeepsCompositionAndCandidatePositions)
{
    ScopedWindowClass const window_class;
    ASSERT_NE(window_class.atom(), 0) << "RegisterClassExW: " << GetLastError();
    // Hidden: an input context belongs to the window whether or not it is shown.
    UniqueWindow const window(CreateWindowExW(0, g_class_name, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 200, nullptr,
        nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(window) << "CreateWindowExW: " << GetLastError();

    ScopedInputContext const context(window.get());
    ASSERT_NE(context.get(), nullptr) << "ImmGetContext gave no context";

    // Where a caret at (37, 52) in a 20 px line would put them: composition at the caret,
    // candidates kept clear of the line itself.
    COMPOSITIONFORM composition {};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = { 37, 52 };
    ASSERT_TRUE(ImmSetCompositionWindow(context.get(), &composition));

    CANDIDATEFORM candidate {};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_EXCLUDE;
    candidate.ptCurrentPos = { 37, 72 };
    candidate.rcArea = { 37, 52, 45, 72 };
    ASSERT_TRUE(ImmSetCandidateWindow(context.get(), &candidate));

    COMPOSITIONFORM composition_back {};
    ASSERT_TRUE(ImmGetCompositionWindow(context.get(), &composition_back));
    EXPECT_EQ(composition_back.dwStyle, static_cast<DWORD>(CFS_POINT));
    EXPECT_EQ(describe(composition_back.ptCurrentPos), describe(composition.ptCurrentPos));

    CANDIDATEFORM candidate_back {};
    ASSERT_TRUE(ImmGetCandidateWindow(context.get(), 0, &candidate_back));
    EXPECT_EQ(candidate_back.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
    EXPECT_EQ(describe(candidate_back.ptCurrentPos), describe(candidate.ptCurrentPos));
    EXPECT_EQ(describe(candidate_back.rcArea), describe(candidate.rcArea));
}

} // namespace
} // namespace vumo
