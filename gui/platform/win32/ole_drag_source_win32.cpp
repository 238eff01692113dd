#include "gui/platform/win32/ole_drag_source.h"
#include "gui/platform/win32/ole_files.h"
#include "gui/platform/win32/win32_platform.h"
#include "platform/com_object.h"
#include "platform/log.h"

#include <ole2.h>

#include <atomic>

namespace vumo::gui {
namespace {

wchar_t const g_class[] = L"VumoDragSource";
UINT const g_start_message = WM_APP + 1;
UINT_PTR const g_modal_timer = 1;
UINT const g_modal_timer_ms = 15;

// The system's usual policy: Escape cancels, releasing the button drops.
class DropSource final : public ComObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape || (keys & MK_RBUTTON))
            return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON))
            return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
};

DWORD to_effects(DropEffects allowed)
{
    return (allowed.copy ? DROPEFFECT_COPY : 0) | (allowed.move ? DROPEFFECT_MOVE : 0)
        | (allowed.link ? DROPEFFECT_LINK : 0);
}

DropEffect from_effect(DWORD effect)
{
    // One effect comes back; should several, the mildest counts.
    if (effect & DROPEFFECT_COPY)
        return DropEffect::Copy;
    if (effect & DROPEFFECT_MOVE)
        return DropEffect::Move;
    if (effect & DROPEFFECT_LINK)
        return DropEffect::Link;
    return DropEffect::None;
}

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto const* create = reinterpret_cast<CREATESTRUCTW const*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* source = reinterpret_cast<OleDragSource*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!source)
        return DefWindowProcW(hwnd, message, wparam, lparam);
    return source->handle_message(hwnd, message, wparam, lparam);
}

Result<void> register_class()
{
    static Result<void> const s_registered = []() -> Result<void> {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = g_class;
        if (!RegisterClassExW(&wc))
            return Error::from_win32(GetLastError(), "RegisterClassExW");
        return {};
    }();
    return s_registered;
}

} // namespace

OleDragSource::OleDragSource(std::move_only_function<void()> modal_turn)
    : m_modal_turn(std::move(modal_turn))
{
}

Result<std::unique_ptr<OleDragSource>> OleDragSource::create(std::move_only_function<void()> modal_turn)
{
    VUMO_TRY(register_class());
    std::unique_ptr<OleDragSource> source(new OleDragSource(std::move(modal_turn)));
    if (HRESULT const hr = source->m_ole.result(); FAILED(hr))
        return Error::from_hresult(hr, "OleInitialize");
    source->m_hwnd = CreateWindowExW(
        0, g_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), source.get());
    if (!source->m_hwnd)
        return Error::from_win32(GetLastError(), "CreateWindowExW");
    return source;
}

OleDragSource::~OleDragSource()
{
    if (m_hwnd) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    for (auto& pending : m_pending)
        pending.done(DropEffect::None);
}

void OleDragSource::start(OsDragRequest request, std::move_only_function<void(Result<DropEffect>)> done)
{
    m_pending.push_back({ std::move(request), std::move(done) });
    if (!PostMessageW(m_hwnd, g_start_message, 0, 0)) {
        auto pending = std::move(m_pending.back());
        m_pending.pop_back();
        pending.done(Error::from_win32(GetLastError(), "PostMessageW"));
    }
}

LRESULT OleDragSource::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case g_start_message:
        run_pending();
        return 0;
    case WM_TIMER:
        if (wparam == g_modal_timer) {
            if (m_modal_turn)
                m_modal_turn();
            return 0;
        }
        break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void OleDragSource::run_pending()
{
    // A request made while a drag runs waits for it to end.
    if (m_dragging)
        return;
    while (!m_pending.empty()) {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        auto result = run(pending.request);
        pending.done(std::move(result));
    }
}

Result<DropEffect> OleDragSource::run(OsDragRequest const& request)
{
    // The physical button that acts as the left one.
    int const left = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (request.paths.empty() || !(GetAsyncKeyState(left) & 0x8000))
        return DropEffect::None;
    ComPtr<IDataObject> const data = make_file_data_object(request.paths);
    auto const source = ComPtr<IDropSource>::adopt(new DropSource());
    m_dragging = true;
    SetTimer(m_hwnd, g_modal_timer, g_modal_timer_ms, nullptr);
    DWORD effect = DROPEFFECT_NONE;
    HRESULT const hr = DoDragDrop(data.get(), source.get(), to_effects(request.allowed), &effect);
    KillTimer(m_hwnd, g_modal_timer);
    m_dragging = false;
    if (hr == DRAGDROP_S_CANCEL)
        return DropEffect::None;
    if (hr != DRAGDROP_S_DROP)
        return Error::from_hresult(hr, "DoDragDrop");
    return from_effect(effect);
}

OsDragSource* Win32Platform::drag_source()
{
    if (!m_drag_source && !m_drag_source_failed) {
        auto source = OleDragSource::create([this] { run_turn_from_modal_loop(); });
        if (source) {
            m_drag_source = std::move(*source);
        } else {
            m_drag_source_failed = true;
            VUMO_LOG_WARN("vumo_gui::win32", "files cannot be dragged out: {}", source.error());
        }
    }
    return m_drag_source.get();
}

} // namespace vumo::gui
