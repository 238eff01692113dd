#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <process.h>

#include <algorithm>
#include <vector>

namespace vumo {

namespace {

// Static initialisation runs on the main thread.
DWORD const g_main_thread_id = GetCurrentThreadId();
// A plain array, not a std::string: this toolchain's runtime runs the destructor of a
// thread_local object twice when its thread ends, and the second run frees memory that may by then
// belong to another thread, which corrupts the heap of a program that starts many threads.
constexpr size_t max_name_bytes = 63;
thread_local char t_name[max_name_bytes + 1];
// The stop event of the Thread running on this thread, if any (a plain pointer for the same reason).
thread_local HANDLE t_stop_event = nullptr;

// SetThreadDescription exists from Windows 10 1607 on and is missing from MinGW's headers: it is
// looked up at run time. It returns an HRESULT, and some systems return success codes other than
// S_OK, so only failure is tested.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
SetThreadDescriptionFn set_thread_description()
{
    static auto const fn
        = reinterpret_cast<SetThreadDescriptionFn>(system_dll_function("kernel32.dll", "SetThreadDescription"));
    return fn;
}

} // namespace

struct Thread::State {
    std::string name;
    Body body;
    std::stop_source stop;
    // Manual reset, set with the stop request.
    UniqueKernelHandle stop_event;
    UniqueKernelHandle handle;
};

namespace {

unsigned __stdcall thread_main(void* parameter)
{
    auto* state = static_cast<Thread::State*>(parameter);
    set_current_thread_name(state->name);
    t_stop_event = state->stop_event.get();
    state->body(state->stop.get_token());
    t_stop_event = nullptr;
    return 0;
}

} // namespace

Result<Thread> Thread::spawn(std::string name, Body body, size_t stack_size)
{
    auto state = std::make_unique<State>();
    state->name = std::move(name);
    state->body = std::move(body);
    state->stop_event.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!state->stop_event)
        return Error::from_win32(GetLastError(), "failed to spawn thread " + state->name);
    // _beginthreadex, not CreateThread, so the C runtime sets up its per-thread data.
    auto const raw = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), thread_main, state.get(),
        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (raw == 0)
        return Error::from_win32(GetLastError(), "failed to spawn thread " + state->name);
    state->handle.reset(reinterpret_cast<HANDLE>(raw));
    return Thread(std::move(state));
}

Thread::Thread(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

Thread::Thread() = default;
Thread::Thread(Thread&&) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        if (m_state) {
            request_stop();
            join();
        }
        m_state = std::move(other.m_state);
    }
    return *this;
}

Thread::~Thread()
{
    if (m_state) {
        request_stop();
        join();
    }
}

std::string_view Thread::name() const { return m_state ? std::string_view(m_state->name) : std::string_view(); }

void Thread::request_stop()
{
    if (m_state) {
        m_state->stop.request_stop();
        SetEvent(m_state->stop_event.get());
    }
}

void Thread::join()
{
    if (!m_state)
        return;
    // Joining itself would wait forever; a thread that ends its own owner is a broken invariant.
    VUMO_VERIFY(GetThreadId(m_state->handle.get()) != GetCurrentThreadId());
    WaitForSingleObject(m_state->handle.get(), INFINITE);
    m_state.reset();
}

bool Thread::finished() const { return m_state && WaitForSingleObject(m_state->handle.get(), 0) == WAIT_OBJECT_0; }

namespace {

// Made once and never destroyed: ending the process must not join the threads still in it.
Locked<std::vector<Thread>>& loose_threads()
{
    static auto* const threads = new Locked<std::vector<Thread>>;
    return *threads;
}

} // namespace

void let_loose(Thread thread)
{
    // Those that have ended are joined outside the lock; each is past its body, so it is quick.
    std::vector<Thread> ended;
    loose_threads().with_locked([&](std::vector<Thread>& threads) {
        std::erase_if(threads, [&](Thread& kept) {
            if (!kept.finished())
                return false;
            ended.push_back(std::move(kept));
            return true;
        });
        if (thread.joinable())
            threads.push_back(std::move(thread));
    });
}

Result<void> spawn_loose(std::string name, Thread::Body body, size_t stack_size)
{
    // The body goes as soon as it returns, with what it holds (a pipe, a share of some state),
    // not only when the thread is joined.
    auto thread = VUMO_TRY(Thread::spawn(
        std::move(name),
        [body = std::move(body)](std::stop_token stop) mutable {
            body(stop);
            body = nullptr;
        },
        stack_size));
    let_loose(std::move(thread));
    return {};
}

bool spawn_named_thread(std::string name, Thread::Body body, size_t stack_size)
{
    if (auto started = spawn_loose(name, std::move(body), stack_size); !started) {
        VUMO_LOG_ERROR("vumo_platform", "failed to spawn thread {}: {}", name, started.error());
        return false;
    }
    return true;
}

size_t loose_thread_count()
{
    return loose_threads().with_locked([](std::vector<Thread> const& threads) { return threads.size(); });
}

void* current_thread_stop_event() { return t_stop_event; }

std::string current_thread_name()
{
    if (t_name[0] != '\0')
        return t_name;
    return GetCurrentThreadId() == g_main_thread_id ? "main" : "?";
}

void set_current_thread_name(std::string_view name)
{
    // Longer names are cut, at a character boundary.
    size_t length = std::min(name.size(), max_name_bytes);
    if (length < name.size()) {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    std::copy_n(name.data(), length, t_name);
    t_name[length] = '\0';
    if (auto fn = set_thread_description())
        (void)fn(GetCurrentThread(), to_wide_nul(name).c_str());
}

} // namespace vumo
