#pragma once

// Dragging files out with the system's drag and drop (DoDragDrop), for the Win32 platform.
//
// A request is run from a message to a window of its own, so that the system's drag loop starts
// from the platform's loop and never inside an update of the App; while it runs, a timer keeps
// the App's work and drawing going (`modal_turn`). A drag starts only while the left button is
// still held: started after the release, it would drop the files at once wherever the pointer
// happens to be.

#include "gui/input/os_drag.h"
#include "platform/com_ptr.h"

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>

namespace vumo::gui {

class OleDragSource final : public OsDragSource {
public:
    static Result<std::unique_ptr<OleDragSource>> create(std::move_only_function<void()> modal_turn);
    OleDragSource(OleDragSource const&) = delete;
    OleDragSource& operator=(OleDragSource const&) = delete;
    ~OleDragSource() override;

    void start(OsDragRequest request, std::move_only_function<void(Result<DropEffect>)> done) override;

    // The window procedure's work.
    LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

private:
    struct Pending {
        OsDragRequest request;
        std::move_only_function<void(Result<DropEffect>)> done;
    };

    explicit OleDragSource(std::move_only_function<void()> modal_turn);
    void run_pending();
    Result<DropEffect> run(OsDragRequest const& request);

    std::move_only_function<void()> m_modal_turn;
    HWND m_hwnd = nullptr;
    // Left after the pending requests, whose data objects are OLE's, have gone.
    OleSession m_ole;
    bool m_dragging = false;
    std::deque<Pending> m_pending;
};

} // namespace vumo::gui
