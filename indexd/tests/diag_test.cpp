#include "indexd/diag.h"

#include "platform/environment.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <regex>

namespace vumo::indexd {
namespace {

struct Captured {
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    DiagOutput output()
    {
        return { [this](std::string_view line) { lines.emplace_back(line); },
            [this](std::string_view error) { errors.emplace_back(error); } };
    }
};

TEST(DiagnosticArguments, MftAndProbe)
{
    using Args = std::vector<std::string>;
    struct {
        Args arguments;
        MftArguments parsed;
    } const mft_cases[] = {
        { {}, { "C:\\", false } },
        { { "--background" }, { "C:\\", true } },
        { { "D:\\", "--background" }, { "D:\\", true } },
        { { "" }, { "", false } },
        { { "--" }, { "C:\\", false } },
        { { "-" }, { "-", false } },
    };
    for (auto const& c : mft_cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(mft_arguments(c.arguments), c.parsed);
    }

    struct {
        Args arguments;
        ProbeArguments parsed;
    } const probe_cases[] = {
        { {}, { "C:\\", 20 } },
        { { "D:\\", "5" }, { "D:\\", 5 } },
        { { "D:\\", "+7" }, { "D:\\", 7 } },
        { { "D:\\", "abc" }, { "D:\\", 20 } },
        { { "D:\\", "-5" }, { "D:\\", 20 } },
        { { "D:\\", "+" }, { "D:\\", 20 } },
        { { "D:\\", "" }, { "D:\\", 20 } },
        { { "D:\\", "18446744073709551615" }, { "D:\\", UINT64_MAX } },
        { { "D:\\", "18446744073709551616" }, { "D:\\", 20 } },
        { { "" }, { "", 20 } },
    };
    for (auto const& c : probe_cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(probe_arguments(c.arguments), c.parsed);
    }
}

TEST(DiagnosticMft, CountsWhatAListingWouldSend)
{
    std::string folder = executable_path();
    for (int up = 0; up < 2; ++up)
        folder = folder.substr(0, folder.rfind('\\'));
    std::string const image = folder + "\\test-images\\ntfs\\mixed.img";
    if (GetFileAttributesW(to_wide_nul(image).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no NTFS images (ntfs-3g missing where the tests were set up)";
    bool low_priority = false;
    MftOpener const open_image = [&](std::string_view, bool background, StopProbe const& stop) {
        low_priority = background;
        return open_mft_image(image, stop);
    };

    Captured captured;
    std::vector<std::string> const arguments { "E:\\", "--background" };
    ASSERT_EQ(run_mft_command(arguments, captured.output(), open_image), 0);
    EXPECT_TRUE(low_priority);
    ASSERT_EQ(captured.lines.size(), 1u);
    std::smatch match;
    std::regex const line(
        R"(E:\\: (\d+) records, (\d+) items \((\d+) folders, \d+\.\d GB\); read \d+\.\d\d s, total \d+\.\d\d s)");
    ASSERT_TRUE(std::regex_match(captured.lines[0], match, line)) << captured.lines[0];

    // The items are exactly the records a client that may see everything is sent.
    auto listing = open_mft_image(image, [] { return false; });
    ASSERT_TRUE(listing);
    EXPECT_EQ(match[1].str(), std::to_string(listing->records.size()));
    uint64_t sent = 0, folders = 0;
    walk_volume_listing(*listing, "E:\\", {}, [&](Listed&& record) {
        ++sent;
        folders += (record.attributes & 0x10) != 0;
        return true;
    });
    EXPECT_EQ(match[2].str(), std::to_string(sent));
    EXPECT_EQ(match[3].str(), std::to_string(folders));
    EXPECT_GT(sent, 10000u);
}

TEST(DiagnosticMft, FailuresNameTheVolume)
{
    Captured captured;
    std::vector<std::string> const empty_volume { "" };
    EXPECT_EQ(run_mft_command(empty_volume, captured.output()), 1);
    ASSERT_EQ(captured.errors.size(), 1u);
    EXPECT_TRUE(captured.errors[0].starts_with(" (run as administrator): ")) << captured.errors[0];
    EXPECT_GT(captured.errors[0].size(), 26u) << "the system's text follows";
    EXPECT_TRUE(captured.lines.empty());

    MftOpener const unreadable = [](std::string_view, bool, StopProbe const&) -> Result<MftListing, MftError> {
        return std::unexpected(MftError { MftError::Kind::Unreadable, {} });
    };
    EXPECT_EQ(run_mft_command({}, captured.output(), unreadable), 1);
    EXPECT_EQ(captured.errors.back(), "C:\\ (run as administrator): cannot read the MFT");
}

// A journal in memory: each read gives the next scripted batch (or error); past the script the
// position stays where it is.
class ScriptedJournal final : public ProbeJournal {
public:
    ScriptedJournal(std::deque<Result<JournalBatch>> script, std::vector<int64_t>* reads = nullptr)
        : m_script(std::move(script))
        , m_reads(reads)
    {
    }
    Result<JournalBatch> read(int64_t usn) override
    {
        if (m_reads)
            m_reads->push_back(usn);
        if (m_script.empty())
            return JournalBatch { 0, usn, {} };
        auto next = std::move(m_script.front());
        m_script.pop_front();
        return next;
    }

private:
    std::deque<Result<JournalBatch>> m_script;
    std::vector<int64_t>* m_reads;
};

TEST(DiagnosticProbe, HistoryThenLiveChanges)
{
    using namespace std::chrono;
    steady_clock::time_point clock {};
    std::vector<int64_t> reads;
    std::deque<Result<JournalBatch>> script {
        JournalBatch { 10, 4096, { { "C:\\a.txt", false }, { "C:\\b.txt", false } } },
        JournalBatch { 5, 8192, { { "C:\\c.txt", false } } },
        // live: nothing, then a folder moved in
        JournalBatch { 0, 8192, {} },
        JournalBatch { 2, 9000, { { "C:\\Moved", true }, { "C:\\new.txt", false } } },
    };
    ProbeEnvironment environment;
    environment.query = [](std::string_view) -> Result<JournalData, JournalQueryError> {
        return JournalData { 0x1d2c3b4a, 0, 8192 };
    };
    environment.open_reader = [&](std::string_view, JournalData const&) {
        return std::make_unique<ScriptedJournal>(std::move(script), &reads);
    };
    environment.now = [&] { return clock; };
    environment.sleep = [&](milliseconds pause) { clock += pause; };

    Captured captured;
    EXPECT_EQ(run_probe_command({ "C:\\", 1 }, captured.output(), environment), 0);
    EXPECT_TRUE(captured.errors.empty());
    EXPECT_EQ(captured.lines,
        (std::vector<std::string> { "journal 0x1d2c3b4a: first 0 next 8192 (0.0 MB of history)",
            "read 15 old records -> 3 paths in 0.00 s", "watching C:\\ for 1 s; change some files...",
            "  C:\\Moved (folder moved in)", "  C:\\new.txt" }));
    ASSERT_GE(reads.size(), 4u);
    EXPECT_EQ(std::vector<int64_t>(reads.begin(), reads.begin() + 4), (std::vector<int64_t> { 0, 4096, 8192, 8192 }));
}

TEST(DiagnosticProbe, Failures)
{
    using namespace std::chrono;
    struct {
        char const* what;
        Result<JournalData, JournalQueryError> journal;
        std::deque<Result<JournalBatch>> script;
        std::string error;
    } cases[] = {
        { "cannot open", std::unexpected(JournalQueryError { JournalQueryError::Kind::CannotOpen, 5 }), {},
            "cannot open D:\\ (run as administrator): " + windows_error_message(5) },
        { "no journal", std::unexpected(JournalQueryError { JournalQueryError::Kind::NoJournal, 50 }), {},
            "no change journal on D:\\: " + windows_error_message(50) },
        { "read error", JournalData { 1, 0, 100 }, { Error::from_kind(ErrorKind::Other, "Lost") },
            "read failed: Lost" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeEnvironment environment;
        environment.query = [&](std::string_view) { return c.journal; };
        environment.open_reader = [&](std::string_view, JournalData const&) {
            return std::make_unique<ScriptedJournal>(std::move(c.script));
        };
        environment.sleep = [](milliseconds) {};
        Captured captured;
        EXPECT_EQ(run_probe_command({ "D:\\", 0 }, captured.output(), environment), 1);
        EXPECT_EQ(captured.errors, std::vector<std::string> { c.error });
    }
    EXPECT_TRUE(windows_error_message(50).ends_with("(0x00000032)")) << windows_error_message(50);

    // This machine's own drive: under Wine the volume opens but has no journal; on Windows
    // without an administrator's rights it does not open.
    auto const journal = query_volume_journal("C:\\");
    EXPECT_FALSE(journal.has_value() && journal->next_usn < journal->first_usn);
}

} // namespace
} // namespace vumo::indexd
