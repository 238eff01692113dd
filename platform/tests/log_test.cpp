#include "platform/log.h"

#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vumo;
using log::Level;

namespace {

struct CapturedRecord {
    Level level;
    std::string target, message, location;
};

class CaptureSink final : public log::Sink {
public:
    void write(log::Record const& r) override
    {
        records.push_back({ r.level, std::string(r.target), std::string(r.message), log::record_location(r) });
    }
    std::vector<CapturedRecord> records;
};

// Installs a capturing logger for one test and removes it afterwards.
class LogCapture {
public:
    explicit LogCapture(std::string_view filter)
        : m_sink(std::make_shared<CaptureSink>())
    {
        log::set_logger(log::Filter::parse(filter), m_sink);
    }
    ~LogCapture() { log::set_logger({}, nullptr); }
    std::vector<CapturedRecord> const& records() const { return m_sink->records; }

private:
    std::shared_ptr<CaptureSink> m_sink;
};

} // namespace

TEST(LogFilter, LongestMatchingPrefixDecides)
{
    std::vector<std::string> rejected;
    auto const filter
        = log::Filter::parse("warn, vumo_core=info,vumo_core::service=trace,vumo_app=nonsense,=debug", &rejected);
    struct Case {
        char const* target;
        Level level;
    } const cases[] = {
        { "vumo_app::update", Level::Warn },
        { "vumo_core::winfs", Level::Info },
        { "vumo_core::service::watch_hub", Level::Trace },
        { "vumo_corelike", Level::Info }, // a prefix is a prefix of the text
        { "", Level::Warn },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(filter.level_for(c.target), c.level);
    }
    EXPECT_EQ(filter.max_level(), Level::Trace);
    EXPECT_EQ(rejected, (std::vector<std::string> { "vumo_app=nonsense", "=debug" }));
    EXPECT_EQ(log::Filter::parse("").level_for("x"), Level::Error);
    EXPECT_EQ(log::Filter::parse("OFF").max_level(), Level::Off);
}

TEST(LogFilter, EnvironmentDefaultsToInfo)
{
    {
        test::EnvVarGuard unset(log::Filter::environment_variable, std::nullopt);
        auto const filter = log::Filter::from_environment();
        EXPECT_EQ(filter.level_for("vumo_app::main"), Level::Info);
    }
    test::EnvVarGuard set(log::Filter::environment_variable, "debug,vumo_core::winfs=off");
    auto const filter = log::Filter::from_environment();
    EXPECT_EQ(filter.level_for("vumo_app::main"), Level::Debug);
    EXPECT_EQ(filter.level_for("vumo_core::winfs"), Level::Off);
}

TEST(Log, RecordsPassTheFilterAndArgumentsAreFormattedOnlyThen)
{
    LogCapture capture("info,vumo_core::winfs=debug");
    int formatted = 0;
    auto counted = [&] { return fmt::format("{}", ++formatted); };
    VUMO_LOG_DEBUG("vumo_core::winfs", "watch: {} changes", 3);
    VUMO_LOG_DEBUG("vumo_core::service", "listing: skipped {}", counted());
    VUMO_LOG_INFO("vumo_app::main", "main started ({} {})", "0.1.0", "C:\\vumo.exe");
    VUMO_LOG_TRACE("vumo_core::winfs", "never");
    ASSERT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.records()[0].message, "watch: 3 changes");
    EXPECT_EQ(capture.records()[0].level, Level::Debug);
    EXPECT_EQ(capture.records()[1].message, "main started (0.1.0 C:\\vumo.exe)");
    EXPECT_EQ(capture.records()[1].location, "vumo_app::main");
    EXPECT_EQ(formatted, 0) << "a filtered record's arguments were evaluated";
}

TEST(Log, NothingIsLoggedBeforeALoggerIsInstalled)
{
    log::set_logger({}, nullptr);
    EXPECT_EQ(log::max_level(), Level::Off);
    EXPECT_FALSE(log::enabled(Level::Error, "vumo_app::main"));
}

TEST(LogLine, Format)
{
    log::LocalTime const t { 2026, 12, 8, 14, 3, 7, 123, 60 };
    struct Case {
        char const* name;
        log::Record record;
        log::LocalTime time;
        std::string line;
    } const cases[] = {
        { "target", { Level::Info, "vumo_app::crashlog", "main started (0.12.1 C:\\Program Files\\Vumo\\vumo.exe)" }, t,
            "[2026-12-08T14:03:07.123+01:00 INFO  vumo_app::crashlog] main started (0.12.1 C:\\Program "
            "Files\\Vumo\\vumo.exe)\n" },
        { "source file with src", { Level::Warn, "", "x", "C:\\build\\vumo\\app\\src\\lib.rs", 275 }, t,
            "[2026-12-08T14:03:07.123+01:00 WARN  app/src/lib.rs:275] x\n" },
        { "source file without src", { Level::Error, "", "y", "/work/core/winfs.cpp", 9 },
            { 2027, 1, 2, 3, 4, 5, 6, -330 }, "[2027-01-02T03:04:05.006-05:30 ERROR /work/core/winfs.cpp:9] y\n" },
        { "nothing to locate, zero offset", { Level::Trace, "", "multi\nline" }, { 2026, 6, 30, 23, 59, 59, 999, 0 },
            "[2026-06-30T23:59:59.999+00:00 TRACE ] multi\nline\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log::format_log_line(c.record, c.time), c.line);
    }
}

TEST(LogLine, ColourMarksOnlyTheLevel)
{
    log::LocalTime const t { 2026, 12, 8, 14, 3, 7, 123, 60 };
    log::Record const warn { Level::Warn, "vumo_app::update", "update: no network" };
    EXPECT_EQ(log::format_log_line(warn, t, log::Color::Yes),
        "[2026-12-08T14:03:07.123+01:00 \x1b[33mWARN \x1b[0m vumo_app::update] update: no network\n");
    struct Case {
        char const* style;
        log::ColorChoice choice;
    } const cases[] = {
        { "always", log::ColorChoice::Always },
        { "never", log::ColorChoice::Never },
        { "auto", log::ColorChoice::Auto },
        { "Always", log::ColorChoice::Auto }, // the words are exact
        { "", log::ColorChoice::Auto },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(log::parse_color_choice(c.style), c.choice);
    }
    // Test output goes to a pipe here, which takes no colours.
    EXPECT_FALSE(log::stderr_takes_colors());
}

TEST(LogLine, LocalTimeIsPlausible)
{
    auto const t = log::local_time_now();
    EXPECT_GE(t.year, 2024);
    EXPECT_LE(std::abs(t.utc_offset_minutes), 14 * 60);
    EXPECT_LT(t.millisecond, 1000);
}
