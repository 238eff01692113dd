// The native build's named threads: std::jthread under the same interface as the program's
// Windows threads, for the portable code that spreads work over threads (index checks on large
// files). Never part of the program.

#include "platform/thread.h"

#include <pthread.h>

#include <thread>

namespace vumo {

namespace {

thread_local char t_name[64];

} // namespace

struct Thread::State {
    std::string name;
    std::jthread thread;
};

Result<Thread> Thread::spawn(std::string name, Body body, size_t)
{
    auto state = std::make_unique<State>();
    state->name = std::move(name);
    state->thread = std::jthread([name = state->name, body = std::move(body)](std::stop_token stop) mutable {
        set_current_thread_name(name);
        body(std::move(stop));
    });
    return Thread(std::move(state));
}

Thread::Thread() = default;
Thread::Thread(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        join();
        m_state = std::move(other.m_state);
    }
    return *this;
}
Thread::~Thread() { join(); }

std::string_view Thread::name() const { return m_state ? std::string_view(m_state->name) : std::string_view(); }

void Thread::request_stop()
{
    if (m_state)
        m_state->thread.request_stop();
}

void Thread::join()
{
    if (!m_state)
        return;
    m_state->thread.request_stop();
    if (m_state->thread.joinable())
        m_state->thread.join();
    m_state.reset();
}

void* current_thread_stop_event() { return nullptr; }

std::string current_thread_name() { return t_name[0] ? std::string(t_name) : std::string("?"); }

void set_current_thread_name(std::string_view name)
{
    size_t const length = std::min(name.size(), sizeof t_name - 1);
    name.copy(t_name, length);
    t_name[length] = 0;
    pthread_setname_np(pthread_self(), std::string(name.substr(0, 15)).c_str());
}

} // namespace vumo
