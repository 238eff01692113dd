#pragma once

// Where work that must not block the UI thread runs. Jobs never touch entities or views; their
// results reach the UI thread through the App's inbox (see Executor::background).

#include <functional>

namespace vumo::gui {

class BackgroundExecutor {
public:
    virtual ~BackgroundExecutor() = default;
    // Thread-safe. Jobs start in the order they were submitted; several may run at once.
    virtual void submit(std::move_only_function<void()> job) = 0;
};

} // namespace vumo::gui
