#include "gui/platform/clipboard.h"

#include "gui/app/app.h"

namespace vumo::gui {

namespace {

Error no_clipboard() { return Error::from_kind(ErrorKind::Unsupported, "this platform has no clipboard"); }

} // namespace

Result<std::optional<std::string>> read_clipboard_text(App& app)
{
    if (auto* clipboard = app.platform().clipboard())
        return clipboard->read_text();
    return no_clipboard();
}

Result<void> write_clipboard_text(App& app, std::string_view text)
{
    if (auto* clipboard = app.platform().clipboard())
        return clipboard->write_text(text);
    return no_clipboard();
}

} // namespace vumo::gui
