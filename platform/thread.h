#pragma once

// Named threads owned by the object that starts them. A Thread asks its body to stop and joins
// it when it goes away; nothing is detached. Names are short, lower-case, joined by hyphens
// ("dir-watch", "list-12"), and show in debuggers and in crash lines.

#include "platform/error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace vumo {

class Thread {
public:
    using Body = std::move_only_function<void(std::stop_token)>;
    static constexpr size_t default_stack_size = 2 * 1024 * 1024;

    // Fails when the system cannot create the thread; the caller logs it and keeps the feature
    // the thread serves off.
    static Result<Thread> spawn(std::string name, Body body, size_t stack_size = default_stack_size);

    Thread();
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    ~Thread();

    bool joinable() const { return m_state != nullptr; }
    // Whether its body has returned (false for an empty Thread).
    bool finished() const;
    std::string_view name() const;
    void request_stop();
    void join();

    struct State;

private:
    explicit Thread(std::unique_ptr<State>);
    std::unique_ptr<State> m_state;
};

// Loose threads: the one way to let a thread outlive its owner, for the few that are meant to.
// A thread stuck in a call nobody can cancel (a pipe to a copy that does not answer, a slow
// network share) cannot be joined without hanging its caller, and a worker that serves until the
// process ends has no owner to join it. The process keeps such threads instead: one that has
// ended is joined when the next one is let loose, and those still running when the process ends
// are never waited for, so that ending never hangs on a stuck call. Nothing asks a loose thread
// to stop.
void let_loose(Thread thread);
// Starts a thread and lets it loose at once; the error when it cannot start.
Result<void> spawn_loose(std::string name, Thread::Body body, size_t stack_size = Thread::default_stack_size);
// The one way to start a short-lived named thread for a piece of work that may block: the thread
// is let loose like the above. When it cannot start, "failed to spawn thread NAME: ERROR" is
// logged and the result is false; the caller goes on without the work.
bool spawn_named_thread(std::string name, Thread::Body body, size_t stack_size = Thread::default_stack_size);
// The loose threads kept now, the ended ones not yet joined included.
size_t loose_thread_count();

// For a body started by Thread::spawn: a Windows event (a HANDLE) that is set when its stop is
// requested, so that a body blocked in a Windows wait wakes for it; null on any other thread. It
// lives as long as the thread. (A stop callback would do the same, but removing one can sleep
// for ever with this toolchain's library: see platform/latch.h.)
void* current_thread_stop_event();

// The calling thread's name: the name it was given, else "main" on the main thread and "?" on
// any other.
std::string current_thread_name();
// Names the calling thread, for this process and for debuggers.
void set_current_thread_name(std::string_view name);

} // namespace vumo
