#pragma once

// The COM object that stands for one of the program's folder windows in the shell's list of
// windows, so that programs which show a file "in its folder" find the window and ask it to
// select the file. It pretends to be a browser window that hosts a shell view, answers only what
// such callers need, and hands every selection request to a handler, which turns the item into a
// path and queues it for the window.
//
// The object is agile: any thread of any apartment may call it. Its state is read-only after
// creation, except the selection queue, which has its own lock.

#include "platform/com_ptr.h"
#include "platform/forward.h"
#include "platform/locked.h"

#include <windows.h>

#include <shtypes.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vumo {

// IInspectable's interface id, which MinGW's uuid library lacks.
inline constexpr IID iid_inspectable
    = { 0xAF86E2E0, 0xB12D, 0x4C6A, { 0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90 } };

// The paths the shell asked a window to select, in order; the window takes them.
struct ShellWindowSelections {
    Locked<std::vector<std::string>> paths;
};

// What a selection handler sees of the object.
struct ShellWindowState {
    HWND window = nullptr;
    PCIDLIST_ABSOLUTE folder = nullptr;
    std::shared_ptr<ShellWindowSelections> selections;
};

struct ComFailure {
    HRESULT code;
    ComPtr<IErrorInfo> info; // may be null
};
using SelectionHandler
    = std::function<Result<void, ComFailure>(ShellWindowState const&, PCUITEMID_CHILD item, UINT flags)>;

// Joins the item to the window's folder, asks the shell for its file-system path and queues it.
// A null item, or flags without SVSI_SELECT, the edit bit, SVSI_ENSUREVISIBLE or SVSI_FOCUSED,
// do nothing.
Result<void, ComFailure> on_shell_window_item_selected(ShellWindowState const& state, PCUITEMID_CHILD item, UINT flags);

// The object for `window` showing `folder` (the object takes the item id list over and frees it).
ComPtr<IUnknown> create_shell_window(HWND window, PIDLIST_ABSOLUTE folder,
    std::shared_ptr<ShellWindowSelections> selections, SelectionHandler handler = on_shell_window_item_selected);

// "8-4-4-4-12" upper-case hexadecimal groups, without braces.
std::string guid_text(GUID const& guid);

} // namespace vumo
