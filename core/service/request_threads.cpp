#include "core/service/request_threads.h"

#include "platform/thread.h"

namespace vumo::core {

Result<void> start_request_thread(std::string name, std::move_only_function<void()> body)
{
    return spawn_loose(std::move(name), [body = std::move(body)](std::stop_token) mutable { body(); });
}

size_t request_thread_count() { return loose_thread_count(); }

} // namespace vumo::core
