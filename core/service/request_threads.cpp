#include "core/service/request_threads.h"

#include "platform/locked.h"
#include "platform/thread.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vumo::core {

namespace {

struct RequestThread {
    std::shared_ptr<std::atomic<bool>> ended;
    Thread thread;
};

Locked<std::vector<RequestThread>>& request_threads()
{
    static auto* const threads = new Locked<std::vector<RequestThread>>;
    return *threads;
}

} // namespace

Result<void> start_request_thread(std::string name, std::move_only_function<void()> body)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto thread = VUMO_TRY(Thread::spawn(std::move(name), [ended, body = std::move(body)](std::stop_token) mutable {
        body();
        ended->store(true, std::memory_order_release);
    }));
    // Threads that have ended are joined here; each is past its body, so the join is short.
    std::vector<RequestThread> finished;
    request_threads().with_locked([&](auto& threads) {
        std::erase_if(threads, [&](RequestThread& t) {
            if (!t.ended->load(std::memory_order_acquire))
                return false;
            finished.push_back(std::move(t));
            return true;
        });
        threads.push_back({ std::move(ended), std::move(thread) });
    });
    return {};
}

size_t request_thread_count()
{
    return request_threads().with_locked([](auto const& threads) { return threads.size(); });
}

} // namespace vumo::core
