#pragma once

// The system clipboard's text. The Win32 platform speaks CF_UNICODETEXT; the test platform keeps
// a clipboard of its own (FakeClipboard) so that tests never touch the user's.
//
// UI thread only.

#include "gui/forward.h"
#include "platform/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace vumo::gui {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text; none when it holds no text (nothing, or only pictures or files).
    virtual Result<std::optional<std::string>> read_text() = 0;
    // Puts the text on the clipboard in place of whatever it held.
    virtual Result<void> write_text(std::string_view text) = 0;
};

// A clipboard in memory.
class FakeClipboard final : public Clipboard {
public:
    Result<std::optional<std::string>> read_text() override { return m_text; }
    Result<void> write_text(std::string_view text) override
    {
        m_text = std::string(text);
        return {};
    }
    // The clipboard then holds something that is not text.
    void clear() { m_text.reset(); }

private:
    std::optional<std::string> m_text;
};

// The App's platform's clipboard; an error on a platform without one.
Result<std::optional<std::string>> read_clipboard_text(App& app);
Result<void> write_clipboard_text(App& app, std::string_view text);

} // namespace vumo::gui
