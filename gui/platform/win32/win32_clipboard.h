#pragma once

// The system clipboard's text as CF_UNICODETEXT. Writing needs an owner window: the clipboard
// makes a message-only window of its own on first use, so it works whether or not a window of
// the program is open.
//
// Another program may hold the clipboard open for a moment: opening is tried a few times before
// it gives up with an error. UI thread only.

#include "gui/platform/clipboard.h"

#include <windows.h>

namespace vumo::gui {

class Win32Clipboard final : public Clipboard {
public:
    Win32Clipboard() = default;
    Win32Clipboard(Win32Clipboard const&) = delete;
    Win32Clipboard& operator=(Win32Clipboard const&) = delete;
    ~Win32Clipboard() override;

    Result<std::optional<std::string>> read_text() override;
    Result<void> write_text(std::string_view text) override;

private:
    Result<HWND> ensure_owner();

    HWND m_owner = nullptr;
};

} // namespace vumo::gui
