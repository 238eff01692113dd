#pragma once

// The logging facade every module writes through. A record has a level and a target named after
// the module path ("vumo_core::winfs"); messages begin with the subsystem's word ("watch: ...").
//
//     VUMO_LOG_WARN("vumo_core::winfs", "watch: cannot open {}: {}", path, error);
//
// Arguments are formatted only when the record passes the filter; they must have no side effects.
// Until a logger is installed, records go nowhere.

#include <fmt/core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::log {

enum class Level : uint8_t {
    Off,
    Error,
    Warn,
    Info,
    Debug,
    Trace,
};

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE" ("OFF" for Off).
std::string_view level_name(Level);
// "error" ... "trace" and "off", in any case.
std::optional<Level> parse_level(std::string_view);

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
    std::string_view file; // the source file, when known
    uint32_t line = 0;
};

// Which records pass: a comma-separated list of directives, each a level ("warn") that applies
// to every target, or a target prefix, "=" and a level ("vumo_core::service=debug"). The longest
// prefix that matches a target decides; without one, the bare level (else "error") does.
class Filter {
public:
    Filter() = default;
    // Directives that cannot be read are skipped and reported in `rejected`, if given.
    static Filter parse(std::string_view spec, std::vector<std::string>* rejected = nullptr);
    // The filter variable VUMO_LOG_FILTER, or "info" when it is not set.
    static Filter from_environment();
    static constexpr char const* environment_variable = "VUMO_LOG_FILTER";

    void add(std::string target_prefix, Level level);
    Level level_for(std::string_view target) const;
    // The most verbose level any target can reach: a cheap first test.
    Level max_level() const;

private:
    struct Directive {
        std::string prefix;
        Level level;
    };
    std::vector<Directive> m_directives; // longest prefix first
    Level m_default = Level::Error;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Called on the logging thread; must not block on the disk.
    virtual void write(Record const&) = 0;
};

// Installs the process's logger (replacing any before it, which tests rely on). A null sink, or
// no call at all, logs nothing.
void set_logger(Filter filter, std::shared_ptr<Sink> sink);
Level max_level();
bool enabled(Level level, std::string_view target);
void write(Record const& record);

// The wall-clock time of a line, broken down in the local time zone.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
    int utc_offset_minutes;
};
LocalTime local_time_now();

// "[2026-12-08T14:03:07.123+01:00 INFO  vumo_app::crashlog] message\n"; with `color`, the level
// is coloured with terminal escape sequences (for the standard error stream only, never a file).
enum class Color : uint8_t {
    No,
    Yes,
};
std::string format_log_line(Record const& record, LocalTime const& time, Color color = Color::No);
// The location part of a line: the target, else the source file (see the .cpp) and line.
std::string record_location(Record const& record);

// Whether lines on the standard error stream are coloured: the style variable VUMO_LOG_STYLE
// says "always" or "never"; any other value, or none, means automatic: coloured when the stream
// is a console that takes escape sequences.
enum class ColorChoice : uint8_t {
    Auto,
    Always,
    Never,
};
ColorChoice color_choice_from_environment();
constexpr char const* style_environment_variable = "VUMO_LOG_STYLE";
ColorChoice parse_color_choice(std::string_view);

// Writes format_log_line to the standard error stream.
class StderrSink final : public Sink {
public:
    explicit StderrSink(ColorChoice choice = color_choice_from_environment());
    void write(Record const&) override;

private:
    Color m_color;
};

// True when the standard error stream is a console that shows escape sequences as colours
// (turning that mode on when the console allows it).
bool stderr_takes_colors();

namespace detail {
void write_formatted(
    Level, std::string_view target, std::source_location const&, fmt::string_view format, fmt::format_args args);

template<class... Args>
void emit(Level level, std::string_view target, std::source_location const& location,
    fmt::format_string<Args...> format, Args&&... args)
{
    write_formatted(level, target, location, format, fmt::make_format_args(args...));
}
} // namespace detail

} // namespace vumo::log

#define VUMO_LOG(level, target, ...)                                                                  \
    do {                                                                                              \
        if (::vumo::log::enabled(level, target))                                                      \
            ::vumo::log::detail::emit(level, target, ::std::source_location::current(), __VA_ARGS__); \
    } while (0)

#define VUMO_LOG_ERROR(target, ...) VUMO_LOG(::vumo::log::Level::Error, target, __VA_ARGS__)
#define VUMO_LOG_WARN(target, ...) VUMO_LOG(::vumo::log::Level::Warn, target, __VA_ARGS__)
#define VUMO_LOG_INFO(target, ...) VUMO_LOG(::vumo::log::Level::Info, target, __VA_ARGS__)
#define VUMO_LOG_DEBUG(target, ...) VUMO_LOG(::vumo::log::Level::Debug, target, __VA_ARGS__)
#define VUMO_LOG_TRACE(target, ...) VUMO_LOG(::vumo::log::Level::Trace, target, __VA_ARGS__)
