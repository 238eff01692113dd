#include "app/platform/window_front.h"

#include "gui/popup/placement.h"
#include "platform/log.h"

#include <algorithm>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::platform::windows";

} // namespace

std::vector<uint32_t> threads_to_attach(uint32_t foreground_thread, std::optional<uint32_t> requester, uint32_t self)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : { foreground_thread, requester.value_or(0) })
        if (id != 0 && id != self)
            ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool run_to_front(ForegroundControl& control, std::optional<uint32_t> requester, ToFrontTiming const& timing)
{
    if (control.is_minimised()) {
        control.restore();
        auto const asked = control.now();
        while (control.is_minimised() && control.now() - asked < timing.restore_wait)
            control.sleep(timing.restore_poll);
    }

    auto const start = control.now();
    int tries = 0;
    bool in_front = false;
    for (;;) {
        ++tries;
        if (control.in_front()) {
            in_front = true;
            break;
        }
        std::vector<uint32_t> attached;
        for (uint32_t id : threads_to_attach(control.foreground_thread(), requester, control.current_thread()))
            if (control.attach_input(id, true))
                attached.push_back(id);
        control.raise();
        for (uint32_t id : attached)
            control.attach_input(id, false);
        if (control.in_front()) {
            in_front = true;
            break;
        }
        auto const passed = std::chrono::duration_cast<std::chrono::milliseconds>(control.now() - start);
        if (passed >= timing.tries_for) {
            VUMO_LOG_INFO(log_target, "window to front: refused {} times over {} ms; in front: {}", tries,
                passed.count(), control.foreground_class().value_or("none"));
            break;
        }
        control.sleep(timing.between_tries);
    }
    if (in_front && tries > 1) {
        auto const passed = std::chrono::duration_cast<std::chrono::milliseconds>(control.now() - start);
        VUMO_LOG_INFO(log_target, "window to front: took {} tries over {} ms", tries, passed.count());
    }
    VUMO_LOG_INFO(log_target, "window to front: {}", in_front ? "yes" : "no");
    return in_front;
}

FramePlace frame_for_saved_place(gui::ScreenRect frame, gui::ScreenRect client, SavedPlace const& place, float scale)
{
    // Wider than the results: a saturated size plus the frame must not wrap.
    int64_t const extra_w = int64_t(frame.x1) - frame.x0 - (int64_t(client.x1) - client.x0);
    int64_t const extra_h = int64_t(frame.y1) - frame.y0 - (int64_t(client.y1) - client.y0);
    auto pixels = [scale](float v) -> int64_t { return gui::round_to_pixels(double(v) * double(scale)); };
    auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return { fit(pixels(place.left) - extra_w / 2), fit(pixels(place.top) - extra_h / 2),
        fit(pixels(place.width) + extra_w), fit(pixels(place.height) + extra_h) };
}

} // namespace vumo::app
