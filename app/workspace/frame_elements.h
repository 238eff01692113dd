#pragma once

// Small pieces the window frame's strips build from: an update of the workspace through a weak
// handle, and an invisible child that learns its parent's bounds at each layout.

#include "app/workspace/workspace.h"
#include "gui/element/div.h"

#include <utility>

namespace vumo::app {

// Runs f(workspace, cx) inside an update; Released when the workspace is gone.
template<class F> auto with_workspace(gui::WeakEntity<Workspace> const& weak, gui::App& app, F&& f)
{
    return weak.update(app, [&](Workspace& ws, WorkspaceCx& cx) { f(ws, cx); });
}

// An invisible child as large as its parent that runs `f(bounds, window, app)` each time the
// parent is laid out.
template<class F> gui::Div measuring_child(gui::ElementId id, F&& f)
{
    return gui::div()
        .id(std::move(id))
        .absolute()
        .top(gui::px(0))
        .left(gui::px(0))
        .size_full()
        .on_layout(std::forward<F>(f));
}

} // namespace vumo::app
