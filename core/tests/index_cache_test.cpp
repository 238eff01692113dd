#include "core/index/persist.h"
#include "core/index_service/cache.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vumo::core::index_service {
namespace {

using index::GlobalIndex;

GlobalIndex made_index(uint64_t generation, std::vector<std::string> roots = { "C:\\" }, bool skip = false,
    std::vector<std::string> const& excluded = {})
{
    GlobalIndex made;
    made.generation = generation;
    made.skip_build_dirs = skip;
    made.settings_fingerprint = index_settings_fingerprint(excluded);
    for (auto const& root : roots)
        index::push_entry(made, index::no_parent, root, index::kind::folder, 0, 0, 0);
    made.roots = std::move(roots);
    return made;
}

bool exists(std::string const& path)
{
    return std::filesystem::exists(std::filesystem::path(to_wide_nul(path).c_str()));
}

struct Files {
    test::TempDir dir;
    std::string main = dir.join("index.bin");
    std::string alt = dir.join("index.alt.bin");

    void write(std::string const& path, GlobalIndex const& made) const
    {
        ASSERT_TRUE(index::write_index_file_at(made, path));
    }
    // Intact header, but a name offset that points into the middle of a record.
    void write_damaged(std::string const& path, uint64_t generation) const
    {
        auto made = made_index(generation);
        index::push_entry(made, 0, "a longer name", 0, 0, 0, 0);
        made.entries.owned()[1].name_offset = 4;
        write(path, made);
    }
    std::unique_ptr<IndexFileState> state() const
    {
        auto s = std::make_unique<IndexFileState>();
        s->index_path = main;
        s->volumes = { "c:\\" };
        return s;
    }
};

TEST(IndexLoad, ChoosesTheNewestUsableFile)
{
    enum class Loaded { None, Main, Alt };
    struct {
        char const* what;
        std::function<void(Files const&)> prepare;
        Loaded loaded;
        std::optional<RebuildReason> failure;
        bool main_left;
        bool alt_left;
    } const cases[] = {
        { "no file", [](auto const&) {}, Loaded::None, RebuildReason::NoSavedIndex, false, false },
        { "only the alternate", [](auto const& f) { f.write(f.alt, made_index(5)); }, Loaded::Alt, {}, false, true },
        { "the alternate newer",
            [](auto const& f) {
                f.write(f.main, made_index(5));
                f.write(f.alt, made_index(6));
            },
            Loaded::Alt, {}, false, true },
        { "equal generations",
            [](auto const& f) {
                f.write(f.main, made_index(5));
                f.write(f.alt, made_index(5));
            },
            Loaded::Main, {}, true, false },
        { "the newer one damaged",
            [](auto const& f) {
                f.write(f.main, made_index(5));
                f.write_damaged(f.alt, 6);
            },
            Loaded::Main, {}, true, false },
        { "both damaged",
            [](auto const& f) {
                f.write_damaged(f.main, 5);
                f.dir.write_file("index.alt.bin", "garbage");
            },
            Loaded::None, RebuildReason::SavedIndexUnreadable, true, true },
        { "made for one more volume",
            [](auto const& f) {
                f.write(f.main, made_index(5, { "C:\\", "D:\\" }));
            },
            Loaded::None, RebuildReason::SettingsChanged, true, false },
        { "unreadable and made for other settings",
            [](auto const& f) {
                f.dir.write_file("index.bin", "VUMOIDX8");
                f.write(f.alt, made_index(5, { "C:\\" }, true));
            },
            Loaded::None, RebuildReason::SettingsChanged, true, true },
        { "other excluded folders",
            [](auto const& f) { f.write(f.main, made_index(5, { "C:\\" }, false, { "C:\\x" })); }, Loaded::None,
            RebuildReason::SettingsChanged, true, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        c.prepare(files);
        auto state = files.state();
        test::LogCapture log("info");
        load_saved_index(*state);
        auto const installed = state->installed.current();
        auto const mapped = state->mapped_path.with_locked([](auto const& p) { return p; });
        auto const failure = state->load_failure.with_locked([](auto const& f) { return f; });
        EXPECT_EQ(failure, c.failure);
        if (c.loaded == Loaded::None) {
            EXPECT_FALSE(installed);
            EXPECT_FALSE(mapped);
        } else {
            ASSERT_TRUE(installed);
            EXPECT_TRUE(installed->child_lists);
            EXPECT_TRUE(installed->entries.is_mapped());
            EXPECT_EQ(mapped, c.loaded == Loaded::Main ? files.main : files.alt);
        }
        EXPECT_EQ(exists(files.main), c.main_left);
        EXPECT_EQ(exists(files.alt), c.alt_left);
        if (c.failure == RebuildReason::NoSavedIndex) {
            EXPECT_TRUE(log.records().empty());
        }
        state.reset(); // lets go of the map before the folder goes
    }
}

TEST(IndexLoad, DamagedFileIsNamedInTheLog)
{
    Files files;
    files.write(files.main, made_index(5));
    files.write_damaged(files.alt, 6);
    auto state = files.state();
    test::LogCapture log("info");
    load_saved_index(*state);
    auto const lines = log.starting_with("global search index unusable, rebuilding ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("index.alt.bin: index format"), std::string::npos);
    EXPECT_EQ(log.starting_with("loaded index: 1 items (").size(), 1u);
}

TEST(IndexLoad, WalkTime)
{
    struct {
        char const* text;
        std::optional<uint64_t> time;
    } const cases[] = {
        { "42\n", 42 },
        { " +7 ", 7 },
        { "18446744073709551615", UINT64_MAX },
        { "18446744073709551616", std::nullopt },
        { "-42", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { "42a", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_walk_time(c.text), c.time);
    }
    Files files;
    files.write(files.main, made_index(5));
    files.dir.write_file("index.walked", "42\n");
    auto state = files.state();
    load_saved_index(*state);
    EXPECT_EQ(state->last_walk_time.with_locked([](auto const& t) { return t; }), 42u);
}

TEST(IndexLoad, ReadAheadUpToAQuarterOfFreeMemory)
{
    EXPECT_TRUE(should_read_ahead(250, 1000));
    EXPECT_FALSE(should_read_ahead(251, 1000));
}

TEST(IndexSave, AlternatesBetweenTheTwoNames)
{
    Files files;
    auto state = files.state();
    auto first = save_index_file(*state, made_index(5));
    EXPECT_FALSE(first.previous_mapped_path);
    EXPECT_TRUE(first.index.entries.is_mapped());
    EXPECT_TRUE(exists(files.main));
    EXPECT_FALSE(exists(files.dir.join("index.tmp")));

    auto second = save_index_file(*state, made_index(6));
    EXPECT_EQ(second.previous_mapped_path, files.main);
    EXPECT_TRUE(exists(files.alt));
    EXPECT_EQ(state->mapped_path.with_locked([](auto const& p) { return p; }), files.alt);
    EXPECT_EQ(second.index.generation, 6u);
    // The first index is still mapped and still reads.
    EXPECT_EQ(index::entry_name(first.index, 0), "C:\\");
}

TEST(IndexSave, FailuresKeepTheIndexInMemory)
{
    Files files;
    auto state = files.state();
    std::filesystem::create_directory(std::filesystem::path(to_wide_nul(files.dir.join("index.tmp")).c_str()));
    test::LogCapture log("warn");
    auto saved = save_index_file(*state, made_index(5));
    EXPECT_FALSE(saved.index.entries.is_mapped());
    EXPECT_EQ(saved.index.entry_count(), 1u);
    EXPECT_FALSE(saved.previous_mapped_path);
    EXPECT_FALSE(state->mapped_path.with_locked([](auto const& p) { return p; }));
    EXPECT_EQ(log.starting_with("failed to save index file ").size(), 1u);

    IndexFileState no_file;
    auto kept = save_index_file(no_file, made_index(5));
    EXPECT_FALSE(kept.index.entries.is_mapped());
    EXPECT_EQ(kept.index.entries.capacity(), kept.index.entries.size());
}

TEST(IndexSettings, Fingerprint)
{
    EXPECT_EQ(index_settings_fingerprint({}), 0u);
    EXPECT_EQ(index_settings_fingerprint({ "C:\\Temp" }), 0x33420c80u);
    EXPECT_EQ(index_settings_fingerprint({ "c:/temp/", "C:\\TEMP" }), 0x33420c80u);
    EXPECT_EQ(index_settings_fingerprint({ "D:\\x", "C:\\Temp" }), index_settings_fingerprint({ "C:\\Temp", "D:\\x" }));
    EXPECT_NE(index_settings_fingerprint({ "D:\\x", "C:\\Temp" }), index_settings_fingerprint({ "C:\\Temp" }));
}

} // namespace
} // namespace vumo::core::index_service
