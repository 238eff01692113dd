#pragma once

// Time as the UI sees it. Timers and animations ask the App's clock, never the system directly,
// so that tests can move time by hand.

#include <chrono>

namespace vumo::gui {

using Duration = std::chrono::steady_clock::duration;
using Instant = std::chrono::steady_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace vumo::gui
