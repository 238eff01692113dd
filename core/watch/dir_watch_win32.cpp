#include "core/watch/dir_watch_win32.h"

#include "core/fs/local_paths.h"
#include "core/net/network_path.h"
#include "core/watch/dir_watch.h"
#include "core/watch/watch_completion.h"
#include "core/watch/watch_paths.h"
#include "platform/channel.h"
#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Runs on: start_dir_watch on any thread but a port thread; everything that touches a
// WatchRecord on the port thread of its kind ("dir-watch" or "dir-watch-net").

namespace vumo::core {

namespace {

constexpr std::string_view log_target = "vumo_core::winfs";

// File name, folder name, attributes, size, last write, creation and security; last access is
// left out, since merely reading a folder's items would report them all.
constexpr DWORD notify_filter = 0x15F;
constexpr BOOL watch_subtree = FALSE;
constexpr int extended_information_class = 2; // ReadDirectoryNotifyExtendedInformation
constexpr ULONG_PTR wake_key = 0;
constexpr auto stop_wait = std::chrono::seconds(2);

// The Windows error as log lines and reasons show it.
std::string os_error_text(uint32_t code) { return IoError::from_os_code(hresult_from_win32(code)).to_string(); }

// The system's extended read call, looked up once; tests may put another in its place.
std::atomic<bool> g_read_ex_overridden { false };
std::atomic<ReadDirectoryChangesExFn> g_read_ex_override { nullptr };

ReadDirectoryChangesExFn read_changes_ex()
{
    if (g_read_ex_overridden.load())
        return g_read_ex_override.load();
    static auto const fn
        = reinterpret_cast<ReadDirectoryChangesExFn>(system_dll_function("kernel32.dll", "ReadDirectoryChangesExW"));
    return fn;
}

// Volumes whose extended records proved unusable: every later watch on them reads plain ones.
// Made on first use and never destroyed, like every process-wide state of the port.
Locked<std::unordered_set<std::string>>& no_extended_record_volumes()
{
    static auto* volumes = new Locked<std::unordered_set<std::string>>();
    return *volumes;
}

struct Stopped { };

struct WatchRecord {
    bool wants_changes;
    SharedWatchCallback sink;
    std::string path;
    // DWORD-aligned as the reads require. Buffer and OVERLAPPED have their own allocations, so
    // their addresses stay put while a read is outstanding.
    std::unique_ptr<uint32_t[]> buffer;
    std::unique_ptr<OVERLAPPED> overlapped;
    Sender<Stopped> done;
    UniqueFile folder;
    uint64_t key;
    bool pending = false; // a read is outstanding on `folder`
    bool removing = false; // a Remove came while a read was outstanding
    RecordMode mode;
};

// Add (with a record) or Remove (without one). A plain struct rather than a variant: GCC 12 sees
// the moves of a variant holding a unique_ptr through the channel as possibly uninitialised.
struct WatchCommand {
    uint64_t key;
    std::unique_ptr<WatchRecord> record;
    Sender<int32_t> reply; // 0, or the error in HRESULT form

    static WatchCommand add(uint64_t key, std::unique_ptr<WatchRecord> record, Sender<int32_t> reply)
    {
        return { key, std::move(record), std::move(reply) };
    }
    static WatchCommand remove(uint64_t key) { return { key, nullptr, {} }; }
};

struct WatchPort {
    UniqueKernelHandle port;
    Sender<WatchCommand> commands;
};

// One slot per kind. A slot, once filled, keeps its port (and so the port thread's owner) until
// the process ends; the slots are never destroyed, because a port thread waits on its port
// without end and nothing may wait for it to finish when the process exits.
struct PortSlot {
    std::mutex mutex;
    std::shared_ptr<WatchPort> port;
    std::vector<Thread> threads;
};

PortSlot& port_slot(bool network)
{
    static auto* slots = new PortSlot[2];
    return slots[network ? 1 : 0];
}

std::atomic<uint64_t> g_next_key { 1 };

void post_watch_command(WatchPort const& port, WatchCommand command)
{
    // A port thread that has ended drops the command: an Add loses its record (closing the
    // folder) and its reply sender, so the caller sees "watch thread ended".
    if (!port.commands.send(std::move(command)))
        return;
    if (!PostQueuedCompletionStatus(port.port.get(), 0, wake_key, nullptr))
        VUMO_LOG_DEBUG(log_target, "could not wake the folder watch port: {}", os_error_text(GetLastError()));
}

IoResult<UniqueFile> open_watch_folder(std::string_view path)
{
    auto const wide = to_wide_nul(extended_length_path(path));
    UniqueFile folder(
        CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!folder)
        return IoError::from_os_code(hresult_from_win32(GetLastError()));
    return folder;
}

// Issues the next read of a record; the Windows error code when it could not be issued.
std::optional<uint32_t> arm(WatchRecord& record)
{
    *record.overlapped = {};
    BOOL ok;
    if (record.mode == RecordMode::Plain) {
        ok = ReadDirectoryChangesW(record.folder.get(), record.buffer.get(), watch_buffer_size, watch_subtree,
            notify_filter, nullptr, record.overlapped.get(), nullptr);
    } else if (auto const read_ex = read_changes_ex()) {
        ok = read_ex(record.folder.get(), record.buffer.get(), watch_buffer_size, watch_subtree, notify_filter, nullptr,
            record.overlapped.get(), nullptr, extended_information_class);
    } else {
        record.pending = false;
        return ERROR_INVALID_FUNCTION;
    }
    record.pending = ok != FALSE;
    if (!ok)
        return GetLastError();
    return std::nullopt;
}

class PortThread {
public:
    PortThread(std::shared_ptr<WatchPort> port, Receiver<WatchCommand> commands)
        : m_port(std::move(port))
        , m_commands(std::move(commands))
    {
    }

    void run()
    {
        while (true) {
            DWORD bytes = 0;
            ULONG_PTR key = 0;
            OVERLAPPED* overlapped = nullptr;
            BOOL const ok = GetQueuedCompletionStatus(m_port->port.get(), &bytes, &key, &overlapped, INFINITE);
            if (overlapped) {
                handle_completion(key);
            } else if (ok && key == wake_key) {
                drain_commands();
            } else {
                VUMO_LOG_ERROR(log_target, "folder watch port failed: {}", os_error_text(GetLastError()));
                break;
            }
        }
        leave();
    }

private:
    void drain_commands()
    {
        while (auto command = m_commands.try_recv()) {
            if (command->record)
                handle_add(*command);
            else
                handle_remove(command->key);
        }
    }

    void handle_add(WatchCommand& add)
    {
        auto& record = *add.record;
        auto error = arm(record);
        if (error && record.mode != RecordMode::Plain && is_refusal_code(*error)) {
            VUMO_LOG_DEBUG(log_target, "no extended change records for {} ({}), reading plain ones", record.path,
                os_error_text(*error));
            record.mode = RecordMode::Plain;
            error = arm(record);
        }
        if (error) {
            add.reply.send(hresult_from_win32(*error));
            return; // the record goes, and its folder handle with it
        }
        m_records.emplace(add.key, std::move(add.record));
        add.reply.send(0);
    }

    void handle_remove(uint64_t key)
    {
        auto const it = m_records.find(key);
        if (it == m_records.end())
            return;
        auto& record = *it->second;
        if (record.pending) {
            // The record goes when the cancelled read completes; a failed cancel changes nothing,
            // the read's own completion removes it then.
            record.removing = true;
            CancelIoEx(record.folder.get(), record.overlapped.get());
            return;
        }
        remove(key);
    }

    void handle_completion(uint64_t key)
    {
        auto const it = m_records.find(key);
        if (it == m_records.end())
            return;
        auto& record = *it->second;
        record.pending = false;
        if (record.removing) {
            remove(key);
            return;
        }
        DWORD bytes = 0;
        std::optional<uint32_t> error;
        if (!GetOverlappedResult(record.folder.get(), record.overlapped.get(), &bytes, FALSE))
            error = GetLastError();
        std::span<std::byte const> data;
        if (!error)
            data = { reinterpret_cast<std::byte const*>(record.buffer.get()),
                std::min<size_t>(bytes, watch_buffer_size) };

        auto const previous_mode = record.mode;
        auto decision = decide_completion(record.path, record.mode, error, data);
        record.mode = decision.mode;
        using Step = CompletionDecision::Step;
        switch (decision.step) {
        case Step::RemoveSilently:
            remove(key);
            return;
        case Step::StopWatching:
            VUMO_LOG_DEBUG(log_target, "stopped watching {}: {}", record.path, os_error_text(error.value_or(0)));
            remove(key);
            return;
        case Step::Deliver:
            break;
        case Step::ExtendedUnusable:
            if (!fall_back_to_plain(record, decision, previous_mode)) {
                remove(key);
                return;
            }
            break;
        }

        // The next read goes out before the callback runs, so the folder is unwatched only while
        // its records are parsed.
        auto const arm_error = arm(record);
        deliver_watch_report(*record.sink, record.wants_changes, record.path, std::move(*decision.report));
        if (arm_error) {
            VUMO_LOG_DEBUG(log_target, "stopped watching {}: {}", record.path, os_error_text(*arm_error));
            remove(key);
        }
    }

    // Extended records are unusable for this watch and its volume: reopen the folder for plain
    // ones. False when that failed (the overflow notice has then been delivered).
    bool fall_back_to_plain(WatchRecord& record, CompletionDecision& decision, RecordMode previous_mode)
    {
        auto const reason = decision.refusal ? os_error_text(*decision.refusal) : std::string("unreadable records");
        VUMO_LOG_INFO(log_target, "extended change records unusable for {} ({}{}): plain ones from now on", record.path,
            reason, previous_mode == RecordMode::ExtendedSeen ? " after readable ones" : "");
        no_extended_record_volumes().with_locked([&](auto& volumes) { volumes.insert(volume_key(record.path)); });

        // A handle that has seen extended reads is not trusted with plain ones: open it afresh.
        auto folder = open_watch_folder(record.path);
        std::string failure;
        if (!folder) {
            failure = folder.error().to_string();
        } else if (!CreateIoCompletionPort(folder->get(), m_port->port.get(), record.key, 0)) {
            failure = os_error_text(GetLastError());
        } else {
            record.folder = std::move(*folder);
            return true;
        }
        deliver_watch_report(*record.sink, record.wants_changes, record.path, std::move(*decision.report));
        VUMO_LOG_DEBUG(log_target, "stopped watching {}: {}", record.path, failure);
        return false;
    }

    void remove(uint64_t key)
    {
        auto node = m_records.extract(key);
        if (node.empty())
            return;
        auto& record = *node.mapped();
        // The folder is closed before the stop signal goes out, so a stop() that returns on the
        // signal returns after the folder is let go.
        record.folder.reset();
        record.done.send(Stopped {});
        record.done.close();
    }

    void leave()
    {
        for (auto& [key, record] : m_records) {
            record->folder.reset();
            record->done.close();
            // A read still outstanding completes (cancelled by the close) into this buffer and
            // OVERLAPPED after nobody waits on the port any more: they are left allocated.
            if (record->pending) {
                (void)record->buffer.release();
                (void)record->overlapped.release();
            }
        }
        m_records.clear();
    }

    std::shared_ptr<WatchPort> m_port;
    Receiver<WatchCommand> m_commands;
    std::unordered_map<uint64_t, std::unique_ptr<WatchRecord>> m_records;
};

class DirWatchHandle final : public WatchHandle {
public:
    DirWatchHandle(std::shared_ptr<WatchPort> port, Receiver<Stopped> done, uint64_t key)
        : m_port(std::move(port))
        , m_done(std::move(done))
        , m_key(key)
    {
    }
    ~DirWatchHandle() override { post_watch_command(*m_port, WatchCommand::remove(m_key)); }

    void stop() override
    {
        post_watch_command(*m_port, WatchCommand::remove(m_key));
        // The signal, or the channel closing (the record or the whole thread went), both mean
        // the folder is no longer held.
        auto const done = m_done.recv_until(std::chrono::steady_clock::now() + stop_wait);
        if (!done && done.error() == RecvError::Empty)
            VUMO_LOG_WARN(log_target, "a folder watch did not stop within 2 s; its folder may still be held");
    }

private:
    std::shared_ptr<WatchPort> m_port;
    Receiver<Stopped> m_done;
    uint64_t m_key;
};

IoResult<std::shared_ptr<WatchPort>> port_of_kind(bool network)
{
    auto& slot = port_slot(network);
    std::lock_guard lock(slot.mutex);
    if (slot.port)
        return slot.port;
    UniqueKernelHandle handle(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
    if (!handle)
        return IoError::from_os_code(hresult_from_win32(GetLastError()));
    auto [commands, receiver] = channel<WatchCommand>();
    auto port = std::make_shared<WatchPort>(WatchPort { std::move(handle), std::move(commands) });
    auto thread = Thread::spawn(
        network ? "dir-watch-net" : "dir-watch", [port, receiver = std::move(receiver)](std::stop_token) mutable {
            PortThread(std::move(port), std::move(receiver)).run();
        });
    if (!thread) {
        // The slot stays empty, so the next watch of this kind tries again.
        auto const& error = thread.error();
        return error.code() ? IoError::from_os_code(error.code())
                            : IoError::from_kind(IoErrorKind::Other, error.to_string());
    }
    slot.threads.push_back(std::move(*thread));
    slot.port = port;
    return port;
}

} // namespace

void override_read_changes_ex_for_testing(std::optional<ReadDirectoryChangesExFn> fn)
{
    g_read_ex_override.store(fn.value_or(nullptr));
    g_read_ex_overridden.store(fn.has_value());
}

void forget_no_extended_record_volumes_for_testing()
{
    no_extended_record_volumes().with_locked([](auto& volumes) { volumes.clear(); });
}

IoResult<OwnedWatchHandle> start_dir_watch(std::string_view path, bool wants_changes, SharedWatchCallback callback)
{
    auto folder = open_watch_folder(path);
    if (!folder)
        return folder.error();
    auto port = port_of_kind(is_network_path(path));
    if (!port)
        return port.error();

    uint64_t const key = g_next_key.fetch_add(1);
    if (!CreateIoCompletionPort(folder->get(), (*port)->port.get(), key, 0))
        return IoError::from_os_code(hresult_from_win32(GetLastError()));

    auto mode = RecordMode::Plain;
    if (wants_changes) {
        bool const refused = no_extended_record_volumes().with_locked(
            [&](auto const& volumes) { return volumes.contains(volume_key(path)); });
        mode = refused ? RecordMode::Plain : RecordMode::ExtendedAsked;
    }

    auto [done, done_receiver] = channel<Stopped>();
    auto record = std::make_unique<WatchRecord>(WatchRecord {
        .wants_changes = wants_changes,
        .sink = std::move(callback),
        .path = std::string(path),
        .buffer = std::make_unique<uint32_t[]>(watch_buffer_size / sizeof(uint32_t)),
        .overlapped = std::make_unique<OVERLAPPED>(),
        .done = std::move(done),
        .folder = std::move(*folder),
        .key = key,
        .mode = mode,
    });
    auto [reply, reply_receiver] = channel<int32_t>();
    post_watch_command(**port, WatchCommand::add(key, std::move(record), std::move(reply)));

    auto const outcome = reply_receiver.recv();
    if (!outcome)
        return IoError::from_kind(IoErrorKind::Other, "watch thread ended");
    if (*outcome != 0)
        return IoError::from_os_code(*outcome);
    return OwnedWatchHandle(std::make_unique<DirWatchHandle>(std::move(*port), std::move(done_receiver), key));
}

} // namespace vumo::core
