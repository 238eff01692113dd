// A program that drags files onto a point of the screen with the system's drag and drop, for the
// tests of dropping from another process:
//
//     gui_drag_helper.exe X Y PATH...
//
// It drives the mouse as a user would, with SendInput: the left button goes down on a small
// window of its own at the top left of the screen, DoDragDrop starts with a data object of the
// paths, a timer moves the pointer to (X, Y) in steps, and the button comes up there. It prints
// the result and exits with 0 when the drop was taken, 2 when it was refused, 3 when it was
// cancelled (or no drop came within 15 s), 1 on failures.

#include "gui/platform/win32/ole_files.h"

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

POINT g_target {};
int g_nudge = 0;

void move_pointer_to(POINT point)
{
    int const width = GetSystemMetrics(SM_CXSCREEN);
    int const height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65535LL) / std::max(1, width - 1));
    input.mi.dy = static_cast<LONG>((point.y * 65535LL) / std::max(1, height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void send_button(DWORD flags)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

POINT g_start { 40, 40 };

void CALLBACK nudge(HWND, UINT, UINT_PTR, DWORD)
{
    // Eight steps from the start to the target, a few moves of one pixel there, then the release.
    ++g_nudge;
    if (g_nudge <= 8) {
        move_pointer_to(
            { g_start.x + (g_target.x - g_start.x) * g_nudge / 8, g_start.y + (g_target.y - g_start.y) * g_nudge / 8 });
    } else if (g_nudge <= 12) {
        move_pointer_to({ g_target.x + (g_nudge % 2), g_target.y });
    } else if (g_nudge == 13) {
        send_button(MOUSEEVENTF_LEFTUP);
    }
}

class Source final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropSource) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape || GetTickCount64() - m_start > 15000)
            return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    std::atomic<ULONG> m_refs = 1;
    ULONGLONG m_start = GetTickCount64();
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: gui_drag_helper X Y PATH...\n");
        return 1;
    }
    g_target = { static_cast<LONG>(std::wcstol(argv[1], nullptr, 10)),
        static_cast<LONG>(std::wcstol(argv[2], nullptr, 10)) };
    std::vector<std::string> paths;
    for (int i = 3; i < argc; ++i) {
        std::wstring const wide = argv[i];
        std::string path;
        int const size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        path.resize(static_cast<size_t>(std::max(0, size - 1)));
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, path.data(), size, nullptr, nullptr);
        paths.push_back(path);
    }
    if (FAILED(OleInitialize(nullptr))) {
        std::fprintf(stderr, "OleInitialize failed\n");
        return 1;
    }
    // The drag starts with a press on a window of this program, away from the target.
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"DragHelper";
    RegisterClassW(&wc);
    HWND const window = CreateWindowExW(WS_EX_TOPMOST, L"DragHelper", L"drag from here", WS_POPUP | WS_VISIBLE, 0, 0,
        80, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    move_pointer_to(g_start);
    MSG message;
    for (ULONGLONG const until = GetTickCount64() + 300; GetTickCount64() < until;) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(10);
    }
    send_button(MOUSEEVENTF_LEFTDOWN);
    SetTimer(nullptr, 0, 50, nudge);

    auto const data = vumo::gui::make_file_data_object(paths);
    Source source;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT const hr = DoDragDrop(data.get(), &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    std::printf("DoDragDrop 0x%08lx effect %lu\n", static_cast<unsigned long>(hr), effect);
    OleUninitialize();
    if (hr == DRAGDROP_S_DROP)
        return effect != DROPEFFECT_NONE ? 0 : 2;
    if (hr == DRAGDROP_S_CANCEL)
        return 3;
    return 1;
}
