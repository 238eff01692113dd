#include "app/logging.h"
#include "app/version.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/once.h"
#include "platform/os_error.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <fmt/format.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace vumo::app {

namespace {

constexpr std::string_view crashlog_target = "vumo_app::crashlog";

UniqueFile open_for_append(std::string const& path)
{
    // Other programs may read, write and even delete the log while it is open.
    return UniqueFile(CreateFileW(to_wide_nul(path).c_str(), FILE_APPEND_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<uint64_t> file_size(std::string const& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(to_wide_nul(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string sibling(std::string const& path, std::string_view name)
{
    auto const slash = path.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + std::string(name);
}

// The writer's state: the open file and how many bytes it holds.
class LogWriter {
public:
    explicit LogWriter(std::string path)
        : m_path(std::move(path))
    {
    }

    void run(Receiver<LogMessage> messages)
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(to_wide_nul(sibling(m_path, ""))), ignored);
        if (auto size = file_size(m_path)) {
            m_count = *size;
            if (m_count >= log_rotation_threshold && rotate_log(m_path))
                m_count = 0;
        }
        m_file = open_for_append(m_path);
        if (!m_file)
            return; // the receiver goes with this frame: later lines are dropped, flushes return
        while (auto message = messages.recv()) {
            if (auto* line = std::get_if<LogLine>(&*message))
                write_line(line->bytes);
            else
                std::get<LogFlush>(*message).ack.send({});
        }
    }

private:
    void write_line(std::string_view rest)
    {
        while (!rest.empty()) {
            if (m_count >= log_rotation_threshold) {
                // A failed rotation is tried again after another threshold's worth of lines.
                if (rotate_log(m_path)) {
                    if (auto fresh = open_for_append(m_path))
                        m_file = std::move(fresh);
                    // else the old handle goes on, now writing into vumo.old.log
                }
                m_count = 0;
            }
            DWORD written = 0;
            auto const chunk = static_cast<DWORD>(std::min<size_t>(rest.size(), 1u << 30));
            if (!WriteFile(m_file.get(), rest.data(), chunk, &written, nullptr))
                return; // the rest of this line is lost; the next one is written as usual
            m_count += written;
            rest.remove_prefix(written);
        }
    }

    std::string m_path;
    UniqueFile m_file;
    uint64_t m_count = 0;
};

class FileSink final : public log::Sink {
public:
    explicit FileSink(LogFile* file)
        : m_file(file)
    {
    }
    void write(log::Record const& record) override
    {
        m_file->write(log::format_log_line(record, log::local_time_now()));
    }

private:
    LogFile* m_file;
};

// Set once by init_logging, never freed: the "log" thread serves the process until it ends,
// and the crash paths need it while everything else is being torn down.
OnceCell<LogFile*> g_log_file;
std::atomic<bool> g_logging_initialized { false };
std::atomic<PanicHook> g_previous_panic_hook { nullptr };

} // namespace

log::Filter log_filter_for(std::optional<std::string> const& variable)
{
    auto filter = log::Filter::parse(variable.value_or("info"));
    if (!variable)
        filter.add(pdf_reader_log_target, log::Level::Off);
    return filter;
}

bool rotate_log(std::string const& path)
{
    auto const old_path = to_wide_nul(sibling(path, old_log_file_name));
    if (!DeleteFileW(old_path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return false;
    return MoveFileW(to_wide_nul(path).c_str(), old_path.c_str());
}

bool is_dropped_log_line(std::string_view bytes)
{
    if (!is_valid_utf8(bytes))
        return false;
    auto const trimmed = trim_unicode_whitespace_end(bytes);
    constexpr std::string_view gone = ": window not found";
    return trimmed.size() > 17 && trimmed.ends_with(gone)
        && (trimmed.find("] scheduling follow-up frame for window ") != std::string_view::npos
            || trimmed.find("] handling active status change for window ") != std::string_view::npos);
}

Result<std::unique_ptr<LogFile>> LogFile::start(std::string path)
{
    auto [sender, receiver] = channel<LogMessage>();
    auto thread = VUMO_TRY(Thread::spawn(log_thread_name,
        [path, receiver = std::move(receiver)](std::stop_token) mutable { LogWriter(path).run(std::move(receiver)); }));
    return std::unique_ptr<LogFile>(new LogFile(std::move(path), std::move(sender), std::move(thread)));
}

LogFile::LogFile(std::string path, Sender<LogMessage> sender, Thread thread)
    : m_path(std::move(path))
    , m_sender(std::move(sender))
    , m_thread(std::move(thread))
{
}

LogFile::~LogFile()
{
    // The writer ends once every sending end is gone, after writing what is queued.
    m_sender.close();
    m_thread.join();
}

void LogFile::write(std::string_view bytes)
{
    if (!is_dropped_log_line(bytes))
        m_sender.send(LogLine { std::string(bytes) });
}

void LogFile::flush(std::chrono::milliseconds limit)
{
    if (current_thread_name() == log_thread_name)
        return;
    auto [ack, done] = channel<std::monostate>();
    if (!m_sender.send(LogFlush { std::move(ack) }))
        return;
    (void)done.recv_for(limit);
}

void init_logging(std::optional<std::string> const& local_data_dir)
{
    VUMO_VERIFY(!g_logging_initialized.exchange(true));
    std::shared_ptr<log::Sink> sink;
    std::optional<Error> spawn_failure;
    if (!environment_variable("VUMO_LOG_STDERR") && local_data_dir) {
        auto file = LogFile::start(*local_data_dir + "\\" + log_file_name);
        if (file) {
            LogFile* kept = file->release();
            g_log_file.set(kept);
            sink = std::make_shared<FileSink>(kept);
        } else {
            spawn_failure = file.error();
        }
    }
    if (!sink)
        sink = std::make_shared<log::StderrSink>();
    log::set_logger(log_filter_for(environment_variable(log::Filter::environment_variable)), std::move(sink));
    if (spawn_failure)
        VUMO_LOG_ERROR(crashlog_target, "failed to spawn thread {}: {}", log_thread_name, *spawn_failure);
    VUMO_LOG_INFO(crashlog_target, "main started ({} {})", version_text(), executable_path());
    install_crash_hook();
    // Native crashes reach the same log through the process's exception filter.
    install_crash_filter(write_exception_line);
}

void flush_log(std::chrono::milliseconds limit)
{
    if (auto const* file = g_log_file.get())
        (*file)->flush(limit);
}

void install_crash_hook()
{
    PanicHook const previous = set_panic_hook(crash_hook);
    // Installing twice must not make the hook call itself.
    if (previous != crash_hook)
        g_previous_panic_hook.store(previous);
}

void crash_hook(PanicInfo const& info)
{
    if (log::max_level() != log::Level::Off) {
        auto description = fmt::format(
            "panicked at {}:{}:{}", info.location.file_name(), info.location.line(), info.location.column());
        if (!info.message.empty())
            description += fmt::format(":\n{}", info.message);
        VUMO_LOG_ERROR(crashlog_target, "panic (thread {}): {}", current_thread_name(), description);
    }
    flush_log(std::chrono::milliseconds(500));
    if (auto previous = g_previous_panic_hook.load())
        previous(info);
}

void write_exception_line(uint32_t code, uint64_t address, std::string_view module)
{
    flush_log(std::chrono::milliseconds(200));
    if (auto const* file = g_log_file.get())
        append_exception_crash_line((*file)->path(), code, address, module, current_thread_name());
}

void append_exception_crash_line(
    std::string const& path, uint32_t code, uint64_t address, std::string_view module, std::string_view thread)
{
    auto const line
        = fmt::format("[crash] exception 0x{:08X} at 0x{:X} in module {} (thread {})\n", code, address, module, thread);
    if (auto file = open_for_append(path)) {
        DWORD written = 0;
        (void)WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

} // namespace vumo::app
