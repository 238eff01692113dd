// A program that drags files onto a point of the screen with the system's drag and drop, for the
// tests of dropping from another process:
//
//     gui_drag_helper.exe X Y PATH...
//
// It puts the pointer at (X, Y) and runs DoDragDrop with a data object of the paths. No button is
// held: the drag source drops once the loop has tracked the pointer over the target for a few
// turns, which a timer keeps coming by nudging the pointer there. It prints the effect and exits
// with 0 when the drop was taken, 2 when it was refused, 3 when it was cancelled (after 15 s
// without a drop), 1 on failures.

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

void CALLBACK nudge(HWND, UINT, UINT_PTR, DWORD)
{
    // One pixel back and forth, so that each tick is a move the drag loop tracks.
    ++g_nudge;
    move_pointer_to({ g_target.x + (g_nudge % 2), g_target.y });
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
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override
    {
        ++m_turns;
        if (escape || GetTickCount64() - m_start > 15000)
            return DRAGDROP_S_CANCEL;
        return m_turns >= 6 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    std::atomic<ULONG> m_refs = 1;
    int m_turns = 0;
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
    SetCursorPos(g_target.x, g_target.y);
    move_pointer_to(g_target);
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
