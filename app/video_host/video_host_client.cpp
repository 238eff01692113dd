#include "app/video_host/video_host_client.h"

#include "platform/environment.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>

namespace vumo::app {

namespace {

constexpr char const* log_target = "vumo_app::video_host";

using namespace core::video_host;
using SteadyClock = std::chrono::steady_clock;

// Wakes a thread that waits on two channels at once: each channel's waiter sets it.
struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;

    void raise()
    {
        {
            std::lock_guard lock(mutex);
            set = true;
        }
        changed.notify_all();
    }
};

} // namespace

struct VideoHostService::Shared {
    VideoHostLauncher launcher;
    HandleCloser close_handle;
    Clock clock;
    std::chrono::milliseconds answer_deadline;
    std::mutex kept_mutex;
    std::unique_ptr<VideoHostConnection> kept;
    std::mutex pause_mutex;
    std::optional<SteadyClock::time_point> next_start;
    std::atomic<uint64_t> next_session { 1 };
    std::mutex threads_mutex;
    std::vector<Thread> threads;
};

namespace {

void close_handles(HandleCloser const& close, Report const& report)
{
    for (uint64_t handle : report_handles(report))
        close(handle);
}

struct SessionContext {
    std::shared_ptr<VideoHostService::Shared> shared;
    std::string path;
    Open open;
    Receiver<Command> commands;
    Sender<Report> reports;
    std::shared_ptr<std::atomic<bool>> end_host;
};

// Ends a host while taking what it still sends, closing the handles of the reports among it.
void discard_host(VideoHostService::Shared& shared, std::unique_ptr<VideoHostConnection> host)
{
    if (!host)
        return;
    auto& reports = host->reports();
    // The process goes first; what it wrote before is still in the channel.
    Receiver<Report> pending = std::move(reports);
    host.reset();
    for (;;) {
        auto report = pending.recv_until(SteadyClock::now() + std::chrono::milliseconds(500));
        if (!report)
            break;
        close_handles(shared.close_handle, *report);
    }
}

Result<std::unique_ptr<VideoHostConnection>> start_host(
    VideoHostService::Shared& shared, Open const& open, bool may_use_kept)
{
    if (may_use_kept) {
        std::unique_ptr<VideoHostConnection> kept;
        {
            std::lock_guard lock(shared.kept_mutex);
            kept = std::move(shared.kept);
        }
        if (kept && !kept->has_ended() && kept->send_command(open))
            return kept;
    }
    {
        std::lock_guard lock(shared.pause_mutex);
        if (shared.next_start && shared.clock() < *shared.next_start)
            return vumo::Error::from_kind(ErrorKind::Other, "the video host can't start (tried recently)");
    }
    auto started = [&]() -> Result<std::unique_ptr<VideoHostConnection>> {
        if (environment_variable("VUMO_TEST_HOST_BLOCKED"))
            return vumo::Error::from_kind(ErrorKind::Other, "blocked (test)");
        return shared.launcher();
    }();
    if (!started) {
        std::lock_guard lock(shared.pause_mutex);
        shared.next_start = shared.clock() + VideoHostService::start_pause;
        return vumo::Error::from_kind(
            ErrorKind::Other, fmt::format("the video host can't start: {}", started.error().to_string()));
    }
    if (!(*started)->send_command(open))
        return vumo::Error::from_kind(ErrorKind::Other, "the video host doesn't take requests");
    return std::move(*started);
}

void fail_session(SessionContext& context, std::string_view message)
{
    VUMO_LOG_INFO(log_target, "video {}: {}", context.path, message);
    context.reports.send(ErrorReport { context.open.session, std::string(message) });
}

void close_session(SessionContext& context, std::unique_ptr<VideoHostConnection> host)
{
    auto& shared = *context.shared;
    if (context.end_host->load() || !host->send_command(Close {})) {
        discard_host(shared, std::move(host));
        return;
    }
    auto const deadline = SteadyClock::now() + std::chrono::seconds(2);
    for (;;) {
        auto report = host->reports().recv_until(deadline);
        if (!report) {
            discard_host(shared, std::move(host));
            return;
        }
        if (std::holds_alternative<Closed>(*report) && report_session(*report) == context.open.session) {
            std::lock_guard lock(shared.kept_mutex);
            if (!shared.kept)
                shared.kept = std::move(host);
            return;
        }
        close_handles(shared.close_handle, *report);
    }
}

void run_session(SessionContext context)
{
    auto& shared = *context.shared;
    auto host = start_host(shared, context.open, true);
    if (!host) {
        fail_session(context, host.error().to_string());
        return;
    }
    std::unique_ptr<VideoHostConnection> connection = std::move(*host);
    auto const started = SteadyClock::now();
    bool answered = false;
    bool restarted = false;
    auto const signal = std::make_shared<Signal>();
    for (;;) {
        auto command = context.commands.try_recv();
        if (command || command.error() == RecvError::Closed) {
            if (!command || std::holds_alternative<Close>(*command)) {
                close_session(context, std::move(connection));
                return;
            }
            if (!connection->send_command(*command)) {
                fail_session(context, "the video host ended");
                connection.reset();
                return;
            }
            continue;
        }
        auto report = connection->reports().try_recv();
        if (report) {
            if (report_session(*report) != context.open.session) {
                close_handles(shared.close_handle, *report);
                continue;
            }
            if (auto const* opened = std::get_if<Opened>(&*report)) {
                VUMO_LOG_INFO(log_target, "{}", opened_log_line(context.path, *opened, context.open.adapter));
                answered = true;
            } else if (auto const* error = std::get_if<ErrorReport>(&*report)) {
                VUMO_LOG_INFO(log_target, "video {}: {}", context.path, error->text);
                answered = true;
            }
            Report copy = *report;
            if (!context.reports.send(std::move(*report)))
                close_handles(shared.close_handle, copy);
            continue;
        }
        if (report.error() == RecvError::Closed) {
            if (!answered && !restarted) {
                auto fresh = start_host(shared, context.open, false);
                if (!fresh) {
                    fail_session(context, fresh.error().to_string());
                    connection.reset();
                    return;
                }
                connection = std::move(*fresh);
                restarted = true;
                continue;
            }
            fail_session(context, "the video host ended");
            connection.reset();
            return;
        }
        // Nothing waiting: sleep until either channel has something or the answer deadline passes.
        {
            std::lock_guard lock(signal->mutex);
            signal->set = false;
        }
        auto const command_waiter = context.commands.waiter();
        auto const report_waiter = connection->reports().waiter();
        bool const command_armed = command_waiter && command_waiter->wake_when_ready([signal] { signal->raise(); });
        bool const report_armed = report_waiter && report_waiter->wake_when_ready([signal] { signal->raise(); });
        if (command_armed && report_armed) {
            auto const deadline
                = answered ? SteadyClock::now() + std::chrono::hours(1) : started + shared.answer_deadline;
            std::unique_lock lock(signal->mutex);
            signal->changed.wait_until(lock, deadline, [&] { return signal->set; });
        }
        if (command_armed)
            command_waiter->cancel_wake();
        if (report_armed)
            report_waiter->cancel_wake();
        if (!answered && SteadyClock::now() >= started + shared.answer_deadline && !signal->set) {
            fail_session(context, "the video host didn't answer");
            discard_host(shared, std::move(connection));
            return;
        }
    }
}

} // namespace

VideoSession::VideoSession(uint64_t session, Sender<Command> commands, Receiver<Report> reports,
    std::shared_ptr<std::atomic<bool>> end_host, HandleCloser close)
    : m_session(session)
    , m_commands(std::move(commands))
    , m_reports(std::move(reports))
    , m_end_host(std::move(end_host))
    , m_close(std::move(close))
{
}

VideoSession::VideoSession(VideoSession&& other) noexcept
    : m_session(other.m_session)
    , m_commands(std::move(other.m_commands))
    , m_reports(std::move(other.m_reports))
    , m_end_host(std::move(other.m_end_host))
    , m_close(std::move(other.m_close))
{
    m_frame_handles.with_locked(
        [&](auto& mine) { other.m_frame_handles.with_locked([&](auto& theirs) { mine = std::move(theirs); }); });
}

VideoSession::~VideoSession()
{
    m_commands.send(Close {});
    m_frame_handles.with_locked([&](auto& handles) {
        if (m_close) {
            for (uint64_t handle : handles)
                m_close(handle);
        }
        handles.clear();
    });
}

void VideoSession::send(Command command) { m_commands.send(std::move(command)); }

VideoHostService::VideoHostService(
    VideoHostLauncher launcher, HandleCloser close_handle, Clock clock, std::chrono::milliseconds answer_deadline)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->launcher = std::move(launcher);
    m_shared->close_handle = std::move(close_handle);
    m_shared->clock = std::move(clock);
    m_shared->answer_deadline = answer_deadline;
}

VideoHostService::~VideoHostService()
{
    std::vector<Thread> threads;
    {
        std::lock_guard lock(m_shared->threads_mutex);
        threads = std::move(m_shared->threads);
    }
    for (auto& thread : threads)
        thread.join();
}

bool VideoHostService::has_kept_host()
{
    std::lock_guard lock(m_shared->kept_mutex);
    return m_shared->kept != nullptr;
}

VideoSession VideoHostService::open_video_session(
    std::string path, uint32_t max_width, uint32_t max_height, uint64_t adapter, uint32_t process_id)
{
    uint64_t const session = m_shared->next_session.fetch_add(1);
    auto [command_sender, commands] = channel<Command>();
    auto [report_sender, reports] = channel<Report>();
    auto end_host = std::make_shared<std::atomic<bool>>(false);
    SessionContext context { m_shared, path, Open { session, path, adapter, process_id, max_width, max_height },
        std::move(commands), std::move(report_sender), end_host };
    auto thread = Thread::spawn(
        "video-session", [context = std::move(context)](std::stop_token) mutable { run_session(std::move(context)); });
    if (!thread) {
        VUMO_LOG_ERROR("vumo_platform", "failed to spawn thread {}: {}", "video-session", thread.error().to_string());
    } else {
        std::lock_guard lock(m_shared->threads_mutex);
        std::erase_if(m_shared->threads, [](Thread& t) { return !t.joinable(); });
        m_shared->threads.push_back(std::move(*thread));
    }
    return VideoSession(session, std::move(command_sender), std::move(reports), end_host, m_shared->close_handle);
}

std::string opened_log_line(std::string_view path, Opened const& opened, uint64_t adapter_sent)
{
    std::string const length = opened.duration ? fmt::format("{:.1f} s", *opened.duration) : "length unknown";
    return fmt::format("video {}: opened, {} x {}, {}, sound: {}, adapter {:#x} ({})", path, opened.width,
        opened.height, length, opened.has_audio, opened.adapter,
        opened.adapter == adapter_sent ? "Vumo's" : "not Vumo's");
}

} // namespace vumo::app
