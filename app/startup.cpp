#include "app/startup.h"

#include "platform/log.h"
#include "platform/thread.h"

#include <atomic>
#include <utility>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::startup";
constexpr char const* type_name_thread = "type-names";

} // namespace

Receiver<core::TypeNameNotice> on_app_started()
{
    static std::atomic<bool> started { false };
    auto [notice_sender, notices] = channel<core::TypeNameNotice>();
    if (started.exchange(true)) {
        VUMO_LOG_WARN(log_target, "type names: start-up ran twice; the first worker stays");
        return std::move(notices);
    }

    core::type_names().set_shell_language(windows_display_language());
    auto [requests, incoming] = channel<std::string>();
    auto worker = Thread::spawn(type_name_thread,
        [incoming = std::move(incoming), notice_sender = std::move(notice_sender)](
            std::stop_token) mutable { core::run_type_name_worker(std::move(incoming), std::move(notice_sender)); });
    if (!worker) {
        // Without the worker no request is ever sent: names come from the built-in table.
        VUMO_LOG_ERROR(log_target, "failed to spawn thread {}: {}", type_name_thread, worker.error());
    } else {
        // The worker ends only when its request channel closes, and the cache keeps the sending
        // end for good, so the thread is never joined: it is left to end with the process.
        static Thread* const kept = new Thread(std::move(*worker));
        (void)kept;
        core::type_names().set_requests(std::move(requests));
    }
    core::sync_type_name_language();
    core::request_common_type_names();
    return std::move(notices);
}

} // namespace vumo::app
