#include "gui/input/os_drag.h"

#include "gui/app/app.h"
#include "gui/exec/channel.h"

namespace vumo::gui {

Task<Result<DropEffect>> drag_files_out(AsyncApp cx, OsDragRequest request)
{
    App& app = cx;
    OsDragSource* const source = app.platform().drag_source();
    if (!source)
        co_return Result<DropEffect>(Error::from_kind(ErrorKind::Unsupported, "no drag and drop on this platform"));
    auto [tx, rx] = channel<Result<DropEffect>>();
    source->start(std::move(request), [tx = std::move(tx)](Result<DropEffect> result) { tx.send(std::move(result)); });
    auto next = rx.recv();
    auto result = co_await next;
    if (!result)
        co_return Result<DropEffect>(Error::from_kind(ErrorKind::Cancelled, "the drag ended without an answer"));
    co_return std::move(*result);
}

} // namespace vumo::gui
