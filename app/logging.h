#pragma once

// Where the log goes for one process: the file vumo.log in the local data folder, written by a
// thread of its own ("log") so that no caller waits for the disk, kept small by moving it to
// vumo.old.log past 512 KiB; or the standard error stream. Also the lines written when the
// program dies: a panic is logged as an error line, a fatal Windows exception appends a
// "[crash]" line to the same file.

#include "platform/channel.h"
#include "platform/log.h"
#include "platform/panic.h"
#include "platform/thread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vumo::app {

// Past this many bytes the file is moved to vumo.old.log and a new one starts.
constexpr uint64_t log_rotation_threshold = 512 * 1024;
constexpr char const* log_file_name = "vumo.log";
constexpr char const* old_log_file_name = "vumo.old.log";
constexpr char const* log_thread_name = "log";

// What travels to the "log" thread, in order.
struct LogLine {
    std::string bytes; // one formatted line, ending with a line feed
};
struct LogFlush {
    Sender<std::monostate> ack; // signalled once every earlier line is written
};
using LogMessage = std::variant<LogLine, LogFlush>;

// The log file and the thread that writes it. Lines are never reordered, merged or split, and a
// rotation happens only between two write calls.
class LogFile {
public:
    // Starts the "log" thread for `path`; fails only when the thread cannot be started. A file
    // that cannot be opened ends the thread, and later lines are dropped.
    static Result<std::unique_ptr<LogFile>> start(std::string path);
    ~LogFile();

    std::string const& path() const { return m_path; }
    // Queues one formatted line, unless it is chatter about windows that no longer exist.
    void write(std::string_view bytes);
    // Waits until every line written before the call is in the file, or `limit` has passed.
    // Returns at once on the "log" thread itself and when the thread has ended.
    void flush(std::chrono::milliseconds limit);
    // A second sending end, for flushing from wherever the process decides to end.
    Sender<LogMessage> sender() const { return m_sender; }

private:
    LogFile(std::string path, Sender<LogMessage>, Thread);
    std::string m_path;
    Sender<LogMessage> m_sender;
    Thread m_thread;
};

// True for the lines the log file leaves out: messages about windows that are already gone.
bool is_dropped_log_line(std::string_view bytes);
// Moves the log file to vumo.old.log beside it, replacing that; false when it could not.
bool rotate_log(std::string const& path);

// The records of the PDF object reader that content search uses are left out unless the filter
// variable asks for them: that reader is chatty about every odd document it meets.
constexpr char const* pdf_reader_log_target = "vumo_formats::pdf";
// The filter from the value of the filter variable (none when it is not set): "info" by default.
log::Filter log_filter_for(std::optional<std::string> const& variable);

// Sets up the facade for this process: the filter from the environment; the log file in
// `local_data_dir` unless VUMO_LOG_STDERR exists (with any value) or there is no such folder,
// then the standard error stream; the start line; the panic hook. Called once per process.
void init_logging(std::optional<std::string> const& local_data_dir);
// flush() of the process's log file; returns at once when the log goes elsewhere.
void flush_log(std::chrono::milliseconds limit);
// How long a process that is about to end waits for its log lines to reach the file. The wait
// ends as soon as they have; a short limit loses the last lines on a busy machine, where the
// writer thread may not even have opened the file yet.
inline constexpr std::chrono::milliseconds exit_flush_limit { 5'000 };

// The panic hook installed by init_logging: logs "panic (thread NAME): panicked at FILE:LINE:
// COLUMN:\nMESSAGE" at error level under vumo_app::crashlog (unless logging is off), flushes the
// log for up to 500 ms, then calls the hook it replaced.
void crash_hook(PanicInfo const& info);
void install_crash_hook();

// Appends "[crash] exception 0xCODE at 0xADDRESS in module MODULE (thread NAME)" to the log
// file, after flushing it for up to 200 ms. Called by the unhandled-exception filter on the
// faulting thread; does nothing when the log does not go to a file.
void write_exception_line(uint32_t code, uint64_t address, std::string_view module);
// The line itself, for the file at `path`; failures are ignored (the process is dying anyway).
void append_exception_crash_line(
    std::string const& path, uint32_t code, uint64_t address, std::string_view module, std::string_view thread);

} // namespace vumo::app
