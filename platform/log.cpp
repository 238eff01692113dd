#include "platform/log.h"

#include "platform/environment.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace vumo::log {

namespace {

struct Logger {
    Filter filter;
    std::shared_ptr<Sink> sink;
};

std::atomic<Level> g_max_level { Level::Off };
std::mutex g_mutex;
std::shared_ptr<Logger const> g_logger;

std::shared_ptr<Logger const> current_logger()
{
    std::lock_guard lock(g_mutex);
    return g_logger;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

namespace {
// Indexed by Level.
constexpr std::string_view g_level_names[] = { "OFF", "ERROR", "WARN", "INFO", "DEBUG", "TRACE" };
} // namespace

std::string_view level_name(Level level)
{
    auto const index = static_cast<size_t>(level);
    return index < std::size(g_level_names) ? g_level_names[index] : "?";
}

std::optional<Level> parse_level(std::string_view text)
{
    auto const same_letters = [](char upper, char c) { return upper == (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    for (size_t i = 0; i < std::size(g_level_names); ++i) {
        if (std::ranges::equal(g_level_names[i], text, same_letters))
            return static_cast<Level>(i);
    }
    return std::nullopt;
}

Filter Filter::parse(std::string_view spec, std::vector<std::string>* rejected)
{
    Filter filter;
    while (!spec.empty()) {
        auto const comma = spec.find(',');
        auto directive = trim(spec.substr(0, comma));
        spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
        if (directive.empty())
            continue;
        auto const equals = directive.find('=');
        if (equals == std::string_view::npos) {
            // A bare word is a level, or else a target that logs everything.
            if (auto level = parse_level(directive))
                filter.m_default = *level;
            else
                filter.add(std::string(directive), Level::Trace);
            continue;
        }
        auto const target = trim(directive.substr(0, equals));
        auto const level = parse_level(trim(directive.substr(equals + 1)));
        if (!level || target.empty()) {
            if (rejected)
                rejected->emplace_back(directive);
            continue;
        }
        filter.add(std::string(target), *level);
    }
    return filter;
}

Filter Filter::from_environment() { return parse(::vumo::environment_variable(environment_variable).value_or("info")); }

void Filter::add(std::string target_prefix, Level level)
{
    std::erase_if(m_directives, [&](Directive const& d) { return d.prefix == target_prefix; });
    m_directives.push_back({ std::move(target_prefix), level });
    std::ranges::stable_sort(m_directives, std::ranges::greater(), [](Directive const& d) { return d.prefix.size(); });
}

Level Filter::level_for(std::string_view target) const
{
    for (auto const& d : m_directives) {
        if (target.starts_with(d.prefix))
            return d.level;
    }
    return m_default;
}

Level Filter::max_level() const
{
    Level most = m_default;
    for (auto const& d : m_directives)
        most = std::max(most, d.level);
    return most;
}

void set_logger(Filter filter, std::shared_ptr<Sink> sink)
{
    Level const max = sink ? filter.max_level() : Level::Off;
    auto logger = sink ? std::make_shared<Logger const>(Logger { std::move(filter), std::move(sink) }) : nullptr;
    std::lock_guard lock(g_mutex);
    g_logger = std::move(logger);
    g_max_level.store(max, std::memory_order_release);
}

Level max_level() { return g_max_level.load(std::memory_order_acquire); }

bool enabled(Level level, std::string_view target)
{
    if (level == Level::Off || level > g_max_level.load(std::memory_order_relaxed))
        return false;
    auto logger = current_logger();
    return logger && level <= logger->filter.level_for(target);
}

void write(Record const& record)
{
    if (auto logger = current_logger())
        logger->sink->write(record);
}

std::string record_location(Record const& record)
{
    if (!record.target.empty())
        return std::string(record.target);
    if (record.file.empty())
        return {};
    std::string path(record.file);
    std::ranges::replace(path, '\\', '/');
    // Keep a path readable without the whole checkout: "app/src/lib.rs" of ".../app/src/lib.rs".
    if (auto const src = path.rfind("/src/"); src != std::string::npos) {
        auto const folder_start = path.rfind('/', src == 0 ? 0 : src - 1);
        path = path.substr(folder_start == std::string::npos || src == 0 ? 0 : folder_start + 1);
    }
    if (record.line > 0)
        path += fmt::format(":{}", record.line);
    return path;
}

std::string format_log_line(Record const& record, LocalTime const& t, Color color)
{
    int const offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
    auto level = fmt::format("{:<5}", level_name(record.level));
    if (color == Color::Yes) {
        static constexpr std::string_view s_codes[] = { "", "31", "33", "32", "34", "35" }; // by Level
        auto const index = static_cast<size_t>(record.level);
        if (index < std::size(s_codes) && !s_codes[index].empty())
            level = fmt::format("\x1b[{}m{}\x1b[0m", s_codes[index], level);
    }
    return fmt::format("[{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02} {} {}] {}\n", t.year, t.month, t.day,
        t.hour, t.minute, t.second, t.millisecond, t.utc_offset_minutes < 0 ? '-' : '+', offset / 60, offset % 60,
        level, record_location(record), record.message);
}

ColorChoice parse_color_choice(std::string_view text)
{
    if (text == "always")
        return ColorChoice::Always;
    if (text == "never")
        return ColorChoice::Never;
    return ColorChoice::Auto;
}

ColorChoice color_choice_from_environment()
{
    return parse_color_choice(::vumo::environment_variable(style_environment_variable).value_or(""));
}

StderrSink::StderrSink(ColorChoice choice)
    : m_color(choice == ColorChoice::Always || (choice == ColorChoice::Auto && stderr_takes_colors()) ? Color::Yes
                                                                                                      : Color::No)
{
}

void StderrSink::write(Record const& record)
{
    auto const line = format_log_line(record, local_time_now(), m_color);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

namespace detail {
void write_formatted(Level level, std::string_view target, std::source_location const& location,
    fmt::string_view format, fmt::format_args args)
{
    auto const message = fmt::vformat(format, args);
    write(Record { level, target, message, location.file_name(), static_cast<uint32_t>(location.line()) });
}
} // namespace detail

} // namespace vumo::log
