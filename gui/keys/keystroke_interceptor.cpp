#include "gui/keys/keystroke_interceptor.h"

#include "gui/app/app.h"
#include "gui/app/subscriber_set.h"
#include "gui/window/window.h"

#include <memory>

namespace vumo::gui {

namespace {

using Interceptors = detail::SubscriberSet<int, KeystrokeInterceptor>;

// Kept as a global store of the App, under a type of its own.
struct AppInterceptors {
    std::shared_ptr<Interceptors> set = std::make_shared<Interceptors>();
};

} // namespace

Subscription intercept_keystrokes(App& app, KeystrokeInterceptor interceptor)
{
    if (!app.has_global<AppInterceptors>())
        app.set_global(AppInterceptors {});
    return app.global<AppInterceptors>().set->insert(0, std::move(interceptor));
}

bool run_keystroke_interceptors(App& app, KeyDownEvent const& event, Window& window)
{
    if (!app.has_global<AppInterceptors>())
        return false;
    // Held: an interceptor may drop the last subscription, or the App's store, while it runs.
    auto const set = app.global<AppInterceptors>().set;
    bool consumed = false;
    set->retain(0, [&](KeystrokeInterceptor& interceptor) {
        if (!consumed)
            consumed = interceptor(event, window, app);
        return true;
    });
    return consumed;
}

} // namespace vumo::gui
