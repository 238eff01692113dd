// Input methods for a window on screen: WM_IME_* messages become input-method events for the
// focused element's input handler, and the input method's windows follow the handler's text.
//
// While no element that edits text has the focus every message takes the system's way, so the
// input method's own windows type characters that arrive as WM_CHAR.

#include "gui/ime/ime_placement.h"
#include "gui/platform/win32/native_window.h"

#include <windows.h>

#include <imm.h>

#include <algorithm>
#include <cmath>

namespace vumo::gui {

namespace {

// The input context of a window, released when it goes.
class InputContext {
public:
    explicit InputContext(HWND hwnd)
        : m_hwnd(hwnd)
        , m_context(ImmGetContext(hwnd))
    {
    }
    InputContext(InputContext const&) = delete;
    InputContext& operator=(InputContext const&) = delete;
    ~InputContext()
    {
        if (m_context)
            ImmReleaseContext(m_hwnd, m_context);
    }
    explicit operator bool() const { return m_context != nullptr; }
    HIMC get() const { return m_context; }

private:
    HWND m_hwnd;
    HIMC m_context;
};

std::optional<std::u16string> composition_string(HIMC context, DWORD index)
{
    LONG const bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes < 0)
        return std::nullopt;
    std::u16string text(static_cast<size_t>(bytes) / sizeof(char16_t), u'\0');
    if (bytes > 0) {
        LONG const read = ImmGetCompositionStringW(context, index, text.data(), static_cast<DWORD>(bytes));
        text.resize(static_cast<size_t>(std::clamp<LONG>(read, 0, bytes)) / sizeof(char16_t));
    }
    return text;
}

} // namespace

bool NativeWindow::on_ime_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result)
{
    if (!m_window)
        return false;
    bool const has_target = m_window->focused_input() != nullptr;
    switch (message) {
    case WM_IME_SETCONTEXT:
        // The element draws the text being composed in its place: the system's composition
        // window stays hidden.
        if (has_target && wparam)
            lparam &= ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW);
        result = DefWindowProcW(m_hwnd, message, wparam, lparam);
        return true;
    case WM_IME_STARTCOMPOSITION:
        if (!has_target)
            return false;
        dispatch(ImeEvent { ImeCompositionStart {} });
        place_ime_windows();
        result = 0;
        return true;
    case WM_IME_COMPOSITION: {
        if (!has_target)
            return false;
        ImeCompositionMessage composition;
        if (lparam == 0) {
            // Some input methods say that the composition was cancelled this way.
            composition.composition = std::u16string();
        } else {
            InputContext const context(m_hwnd);
            if (!context)
                return false;
            if (lparam & GCS_RESULTSTR)
                composition.result = composition_string(context.get(), GCS_RESULTSTR);
            if (lparam & GCS_COMPSTR)
                composition.composition = composition_string(context.get(), GCS_COMPSTR);
            if (lparam & GCS_CURSORPOS) {
                LONG const cursor = ImmGetCompositionStringW(context.get(), GCS_CURSORPOS, nullptr, 0);
                if (cursor >= 0)
                    composition.cursor = static_cast<uint32_t>(cursor);
            }
        }
        for (auto& event : ime_events_from_composition(composition))
            dispatch(ImeEvent { std::move(event) });
        place_ime_windows();
        result = 0;
        return true;
    }
    case WM_IME_ENDCOMPOSITION:
        if (!has_target)
            return false;
        dispatch(ImeEvent { ImeCompositionEnd {} });
        result = 0;
        return true;
    case WM_IME_REQUEST:
        if (wparam != IMR_QUERYCHARPOSITION || !has_target)
            return false;
        result = query_char_position(lparam);
        return true;
    default:
        return false;
    }
}

void NativeWindow::cancel_composition()
{
    if (!m_hwnd)
        return;
    InputContext const context(m_hwnd);
    if (context)
        ImmNotifyIME(context.get(), NI_COMPOSITIONSTR, CPS_CANCEL, 0);
}

void NativeWindow::place_ime_windows()
{
    // The handler measures its text by the frame on screen: draw the change first.
    draw_if_dirty();
    auto const* target = m_window->focused_input();
    if (!target)
        return;
    auto const handler = target->handler;
    Bounds const element = target->bounds;
    std::optional<Bounds> start;
    std::optional<Bounds> caret;
    m_app.update([&](App& app) {
        auto const anchors
            = ime_anchors(handler->marked_range(*m_window, app), handler->selected_range(*m_window, app));
        start = handler->bounds_for_range(anchors.composition_start, element, *m_window, app);
        caret = handler->bounds_for_range(anchors.caret, element, *m_window, app);
    });
    auto const placement = ime_placement(start, caret, m_scale);
    if (!placement)
        return;
    InputContext const context(m_hwnd);
    if (!context)
        return;
    COMPOSITIONFORM composition {};
    composition.dwStyle = CFS_POINT;
    composition.ptCurrentPos = { placement->composition_x, placement->composition_y };
    ImmSetCompositionWindow(context.get(), &composition);
    auto const& line = placement->exclude;
    CANDIDATEFORM candidate {};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_EXCLUDE;
    candidate.ptCurrentPos = { line.x0, line.y1 };
    candidate.rcArea = { line.x0, line.y0, line.x1, line.y1 };
    ImmSetCandidateWindow(context.get(), &candidate);
}

LRESULT NativeWindow::query_char_position(LPARAM lparam)
{
    auto* position = reinterpret_cast<IMECHARPOSITION*>(lparam);
    if (!position || position->dwSize < sizeof(IMECHARPOSITION))
        return 0;
    auto const* target = m_window->focused_input();
    if (!target)
        return 0;
    auto const handler = target->handler;
    Bounds const element = target->bounds;
    std::optional<Bounds> bounds;
    m_app.update([&](App& app) {
        // Counted from the start of the composition (the caret when none is under way).
        auto const anchors
            = ime_anchors(handler->marked_range(*m_window, app), handler->selected_range(*m_window, app));
        uint32_t const offset = std::min<uint64_t>(
            uint64_t { anchors.composition_start.start } + position->dwCharPos, handler->length16(*m_window, app));
        bounds = handler->bounds_for_range({ offset, offset }, element, *m_window, app);
    });
    if (!bounds)
        return 0;
    auto const device = [&](float logical) { return static_cast<LONG>(std::lround(logical * m_scale)); };
    POINT top_left { device(bounds->left()), device(bounds->top()) };
    ClientToScreen(m_hwnd, &top_left);
    POINT document_origin { device(element.left()), device(element.top()) };
    ClientToScreen(m_hwnd, &document_origin);
    position->pt = top_left;
    position->cLineHeight = static_cast<UINT>(std::max<LONG>(1, device(bounds->height())));
    position->rcDocument = { document_origin.x, document_origin.y, document_origin.x + device(element.width()),
        document_origin.y + device(element.height()) };
    return 1;
}

} // namespace vumo::gui
