#include "core/watch/generic_watch.h"
#include "core/watch/watch_completion.h"
#include "core/watch/watch_paths.h"
#include "platform/channel.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <windows.h>

#include <chrono>

// Runs on: the watcher's own thread "tree-watch" (reads and callbacks); start and stop on any
// other thread.

namespace vumo::core {

namespace {

constexpr std::string_view log_target = "vumo_core::watches";
constexpr DWORD notify_filter = 0x15F;

// The watcher's thread holds the sending end of its progress channel until it has ended, so a
// closed channel tells that the folder is let go. No message is sent on it.
struct Progress { };

class GenericWatcher {
public:
    static IoResult<std::unique_ptr<GenericWatcher>> start(
        std::string path, SharedWatchCallback callback, Sender<Progress> progress)
    {
        auto const fail = [&](DWORD code, char const* what) {
            auto const text = IoError::from_os_code(hresult_from_win32(code)).to_string();
            return IoError::from_kind(IoErrorKind::Other, fmt::format("cannot watch {} ({}): {}", path, what, text));
        };
        auto watcher = std::unique_ptr<GenericWatcher>(new GenericWatcher);
        watcher->m_folder.reset(CreateFileW(to_wide_nul(extended_length_path(path)).c_str(), FILE_LIST_DIRECTORY,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        if (!watcher->m_folder)
            return fail(GetLastError(), "open");
        watcher->m_stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        watcher->m_read_done.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!watcher->m_stop || !watcher->m_read_done)
            return fail(GetLastError(), "event");
        // The first read goes out before the thread starts, so that changes made right after
        // start returns are seen.
        watcher->m_buffer = std::make_unique<uint32_t[]>(watch_buffer_size / sizeof(uint32_t));
        if (!watcher->arm())
            return fail(GetLastError(), "read");
        auto* raw = watcher.get();
        auto thread = Thread::spawn("tree-watch",
            [raw, path = std::move(path), callback = std::move(callback), progress = std::move(progress)](
                std::stop_token) { raw->run(path, *callback); });
        if (!thread) {
            raw->cancel_read();
            return IoError::from_kind(IoErrorKind::Other, thread.error().to_string());
        }
        watcher->m_thread = std::move(*thread);
        return watcher;
    }

    ~GenericWatcher()
    {
        if (m_stop)
            SetEvent(m_stop.get());
        m_thread = {}; // joins
    }

private:
    GenericWatcher() = default;

    bool arm()
    {
        m_overlapped = {};
        m_overlapped.hEvent = m_read_done.get();
        return ReadDirectoryChangesW(m_folder.get(), m_buffer.get(), watch_buffer_size, TRUE, notify_filter, nullptr,
                   &m_overlapped, nullptr)
            != FALSE;
    }

    void cancel_read()
    {
        CancelIoEx(m_folder.get(), &m_overlapped);
        DWORD bytes = 0;
        GetOverlappedResult(m_folder.get(), &m_overlapped, &bytes, TRUE);
    }

    void run(std::string const& path, WatchCallback const& callback)
    {
        auto const deliver
            = [&](WatchReport report) { deliver_watch_report(callback, false, path, std::move(report)); };
        HANDLE const events[] = { m_stop.get(), m_read_done.get() };
        while (true) {
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                cancel_read();
                return;
            }
            DWORD bytes = 0;
            if (!GetOverlappedResult(m_folder.get(), &m_overlapped, &bytes, FALSE)) {
                auto const error = GetLastError();
                if (error == ERROR_OPERATION_ABORTED)
                    return;
                if (error != ERROR_NOTIFY_ENUM_DIR) {
                    VUMO_LOG_DEBUG(log_target, "tree watch of {} ended: {}", path,
                        IoError::from_os_code(hresult_from_win32(error)).to_string());
                    deliver(WatchReport::overflow());
                    return;
                }
                bytes = 0;
            }
            // Names in the records are relative to the watched folder, subfolders included.
            std::span<std::byte const> const data(
                reinterpret_cast<std::byte const*>(m_buffer.get()), std::min<size_t>(bytes, watch_buffer_size));
            auto report
                = data.empty() ? WatchReport::overflow() : WatchReport::of_paths(parse_plain_records(path, data));
            ResetEvent(m_read_done.get());
            bool const armed = arm();
            deliver(std::move(report));
            if (!armed) {
                deliver(WatchReport::overflow());
                return;
            }
        }
    }

    UniqueFile m_folder;
    UniqueEvent m_stop;
    UniqueEvent m_read_done;
    std::unique_ptr<uint32_t[]> m_buffer;
    OVERLAPPED m_overlapped {};
    Thread m_thread;
};

class GenericWatchHandle final : public WatchHandle {
public:
    GenericWatchHandle(Receiver<Progress> progress, std::unique_ptr<GenericWatcher> watcher)
        : m_progress(std::move(progress))
        , m_watcher(std::move(watcher))
    {
    }

    void stop() override
    {
        m_watcher.reset();
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (m_progress.recv_until(deadline)) { }
    }

private:
    Receiver<Progress> m_progress;
    std::unique_ptr<GenericWatcher> m_watcher;
};

} // namespace

IoResult<OwnedWatchHandle> start_generic_watch(std::string_view path, SharedWatchCallback callback)
{
    auto [progress, progress_receiver] = channel<Progress>();
    auto watcher = GenericWatcher::start(std::string(path), std::move(callback), std::move(progress));
    if (!watcher)
        return watcher.error();
    return OwnedWatchHandle(std::make_unique<GenericWatchHandle>(std::move(progress_receiver), std::move(*watcher)));
}

} // namespace vumo::core
