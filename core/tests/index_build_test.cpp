#include "core/index/build.h"
#include "core/index/file_kinds.h"
#include "core/tests/index_walk_fakes.h"
#include "platform/testing/log_capture.h"

#include <gtest/gtest.h>

#include <map>

namespace vumo::core::index {
namespace {

using test::FakeFolders;

constexpr uint32_t in_root = Listed::in_root;

Listed folder(uint32_t parent, std::string name, uint32_t attributes = 0)
{
    return { parent, std::move(name), 0x10 | attributes, 0, 1000, false };
}

Listed file(uint32_t parent, std::string name, uint64_t size, uint32_t attributes = 0x20)
{
    return { parent, std::move(name), attributes, size, 1000, false };
}

// Hands out ready batches, then the given outcome.
RootLister lister_of(
    std::map<std::string, std::vector<std::vector<Listed>>> batches, std::optional<IoError> failure = std::nullopt)
{
    return
        [batches = std::move(batches), failure](std::string_view root, ListingBatchStep const& step) -> IoResult<void> {
            auto const found = batches.find(std::string(root));
            if (found == batches.end())
                return decline_listing(root, step);
            for (auto const& batch : found->second) {
                if (!step(batch))
                    break;
            }
            if (failure && root == "R:\\")
                return std::unexpected(*failure);
            return {};
        };
}

std::map<std::string, uint32_t> entries_by_path(GlobalIndex const& index)
{
    std::map<std::string, uint32_t> seen;
    for (uint32_t e = 0; e < index.entry_count(); ++e) {
        auto const parent = index.entries[e].parent();
        EXPECT_TRUE(parent == no_parent || parent < e);
        seen[entry_path(index, e)] = e;
    }
    return seen;
}

struct Build {
    IndexBuildSettings settings;
    std::atomic<bool> cancel { false };
    BuildProgress progress;

    GlobalIndex run(RootLister const& lister, std::vector<std::string> const& roots,
        SharedFileSystem const& file_system = std::make_shared<FakeFolders>())
    {
        return build_index(file_system, roots, 2, cancel, progress, nullptr, settings, lister);
    }
};

TEST(IndexBuild, ListingRules)
{
    std::vector<Listed> const first {
        folder(in_root, "Users"), // 0
        file(in_root, "a.txt", 5), // 1
        folder(in_root, "offline_empty", 0x1000), // 2
        folder(in_root, "offline_full", 0x400000), // 3
        folder(in_root, "$Recycle.Bin"), // 4
        folder(in_root, "sys", 0x2 | 0x4), // 5
        { in_root, "jl", 0x10 | 0x400, 0, 0, true }, // 6
        folder(in_root, "excluded"), // 7
        folder(in_root, "node_modules"), // 8
        folder(0, "docs"), // 9
    };
    std::vector<Listed> const second {
        file(0, "b.txt", 1), // 10: the Users group goes on across batches
        file(3, "c.txt", 1), // 11
        file(0, "later.txt", 1), // 12: Users again, after another folder's group
        file(1, "x", 1), // 13: below a file
        file(13, "y", 1), // 14: below what was dropped
        file(4, "inside", 1), // 15
        file(5, "inside", 1), // 16
        file(6, "inside", 1), // 17
        file(7, "big.bin", 4097), // 18
        file(7, "off.doc", 100, 0x1000), // 19
        file(7, "archive.tar.gz", 10), // 20
        folder(7, "sub"), // 21
        file(7, "weird.abcdefghijklmnopq", 3), // 22: 17 bytes after the dot
        file(21, "deep.txt", 1), // 23
        folder(8, "hs", 0x2 | 0x4), // 24
        file(8, "after.js", 5), // 25
        file(99, "q", 1), // 26: a parent not seen yet
    };
    test::LogCapture log;
    Build build;
    build.settings.skip_build_dirs = true;
    build.settings.excluded_paths = { "r:\\EXCLUDED" };
    auto const index = build.run(lister_of({ { "R:\\", { first, second } } }), { "R:\\" });
    auto const seen = entries_by_path(index);

    struct {
        char const* path;
        uint8_t kind;
    } const cases[] = {
        { "R:\\", kind::folder },
        { "R:\\Users", kind::folder },
        { "R:\\a.txt", 0 },
        { "R:\\offline_empty", kind::folder | kind::not_indexed },
        { "R:\\offline_full", kind::folder },
        { "R:\\$Recycle.Bin", kind::folder | kind::not_indexed },
        { "R:\\sys", kind::folder | kind::hidden | kind::not_indexed },
        { "R:\\jl", kind::folder | kind::link },
        { "R:\\excluded", kind::folder | kind::not_indexed },
        { "R:\\node_modules", kind::folder | kind::not_indexed },
        { "R:\\Users\\docs", kind::folder },
        { "R:\\Users\\b.txt", 0 },
        { "R:\\Users\\later.txt", 0 },
        { "R:\\offline_full\\c.txt", 0 },
    };
    EXPECT_EQ(seen.size(), std::size(cases));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(seen.contains(c.path));
        EXPECT_EQ(index.entries[seen.at(c.path)].kind(), c.kind);
    }
    EXPECT_EQ(entry_size(index, seen.at("R:\\a.txt")), 5u);
    EXPECT_EQ(index.mtimes[seen.at("R:\\a.txt")], 1000u);
    EXPECT_EQ(build.progress.items_seen.load(), first.size() + second.size());

    // The excluded folder's contents are counted, node_modules' are not countable past "hs".
    ASSERT_EQ(index.summary_entries.size(), 2u);
    EXPECT_EQ(index.summary_entries[0], seen.at("R:\\excluded"));
    EXPECT_EQ(index.summary_entries[1], seen.at("R:\\node_modules"));
    std::array<uint64_t, summary_value_count> expected {};
    expected[summary::total_bytes] = 4097 + 100 + 10 + 3 + 1;
    expected[summary::allocated_bytes] = 8192 + 4096 + 4096 + 4096; // not the offline file
    expected[summary::file_count] = 5;
    expected[summary::folder_count] = 1;
    for (auto [extension, size] : { std::pair { "bin", 4097 }, { "doc", 100 }, { "gz", 10 }, { "", 3 }, { "txt", 1 } })
        expected[summary::class_bytes + extension_index_class(extension)] += size;
    std::vector<uint64_t> const values(index.summary_values.as_slice().begin(), index.summary_values.as_slice().end());
    ASSERT_EQ(values.size(), 2 * summary_value_count);
    EXPECT_EQ(std::vector<uint64_t>(values.begin(), values.begin() + summary_value_count),
        std::vector<uint64_t>(expected.begin(), expected.end()));
    EXPECT_EQ(values[summary_value_count + summary::total_bytes], UINT64_MAX);
    EXPECT_EQ(values[summary_value_count + summary::file_count], 0u);

    bool logged = false;
    for (auto const& record : log.records())
        logged |= record.message == "global search: R:\\ MFT listing, 13 items" && record.level == log::Level::Info;
    EXPECT_TRUE(logged);
}

// Where the batches of a listing end does not matter: a folder's children may be split over
// several batches, a batch may hold nothing but the middle of one group, and batches may be empty.
TEST(IndexBuild, BatchBoundariesDoNotChangeTheIndex)
{
    std::vector<Listed> const records {
        folder(in_root, "a"), // 0
        folder(in_root, "b"), // 1
        file(in_root, "top.txt", 1), // 2
        file(0, "a1", 1), // 3
        folder(0, "deep"), // 4
        file(0, "a2", 2), // 5
        file(0, "a3", 3), // 6
        file(1, "b1", 4), // 7
        file(4, "d1", 5), // 8
        file(4, "d2", 6), // 9
        file(0, "a4", 7), // 10: a's second group
        file(1, "top.txt", 8), // 11: a name written before
    };
    auto const whole = Build().run(lister_of({ { "R:\\", { records } } }), { "R:\\" });
    auto const seen = entries_by_path(whole);
    EXPECT_EQ(seen.size(), records.size() + 1);
    for (auto const* path : { "R:\\a\\deep\\d2", "R:\\a\\a4", "R:\\b\\top.txt" })
        EXPECT_TRUE(seen.contains(path)) << path;
    EXPECT_EQ(whole.entries[seen.at("R:\\b\\top.txt")].name_offset, whole.entries[seen.at("R:\\top.txt")].name_offset);

    auto const same = [](auto const& a, auto const& b) {
        return std::equal(a.as_slice().begin(), a.as_slice().end(), b.as_slice().begin(), b.as_slice().end());
    };
    std::vector<size_t> const sizes[] = { { 1 }, { 2 }, { 3, 0 }, { 4, 1 }, { 5, 0, 7 }, { 11, 1 } };
    for (auto const& pattern : sizes) {
        SCOPED_TRACE(::testing::PrintToString(pattern));
        std::vector<std::vector<Listed>> batches;
        for (size_t at = 0, k = 0; at < records.size(); ++k) {
            size_t const n = std::min(pattern[k % pattern.size()], records.size() - at);
            batches.emplace_back(
                records.begin() + static_cast<ptrdiff_t>(at), records.begin() + static_cast<ptrdiff_t>(at + n));
            at += n;
        }
        auto const split = Build().run(lister_of({ { "R:\\", batches } }), { "R:\\" });
        EXPECT_TRUE(same(split.entries, whole.entries));
        EXPECT_TRUE(same(split.sizes, whole.sizes));
        EXPECT_TRUE(same(split.names, whole.names));
    }
}

// A listing that fails part-way leaves exactly what a declined one leaves: the root is walked.
TEST(IndexBuild, FailedListingLeavesNoTrace)
{
    std::vector<Listed> records { folder(in_root, "excluded"), file(0, "in.txt", 7),
        file(in_root, "huge", 5ull << 32) };
    for (int i = 0; i < 5000; ++i)
        records.push_back(file(in_root, fmt::format("n{}", i), 1));
    std::map<std::string, std::vector<std::vector<Listed>>> const batches {
        { "A:\\", { { file(in_root, "kept", 0x1'0000'0000), folder(in_root, "ex") } } },
        { "R:\\", { records } },
    };
    auto const folders = std::make_shared<FakeFolders>();
    folders->add("R:\\", { test::fake_file("walked") });

    auto const run = [&](std::optional<IoError> failure, std::vector<test::CapturedRecord>& logged) {
        test::LogCapture log;
        Build build;
        build.settings.excluded_paths = { "R:\\excluded", "A:\\ex" };
        auto index = build.run(lister_of(batches, failure), { "A:\\", "R:\\" }, folders);
        logged = log.records();
        return index;
    };
    std::vector<test::CapturedRecord> failed_log, declined_log;
    auto const failed = run(IoError::from_os_code(1117), failed_log);
    auto const declined = run(IoError::from_kind(IoErrorKind::Unsupported, "no daemon"), declined_log);

    auto const same = [](auto const& a, auto const& b) {
        return std::equal(a.as_slice().begin(), a.as_slice().end(), b.as_slice().begin(), b.as_slice().end());
    };
    EXPECT_EQ(failed.entry_count(), 5u);
    EXPECT_TRUE(same(failed.entries, declined.entries));
    EXPECT_TRUE(same(failed.sizes, declined.sizes));
    EXPECT_TRUE(same(failed.large_size_entries, declined.large_size_entries));
    EXPECT_TRUE(same(failed.large_sizes, declined.large_sizes));
    EXPECT_TRUE(same(failed.summary_entries, declined.summary_entries));
    EXPECT_TRUE(same(failed.summary_values, declined.summary_values));
    EXPECT_TRUE(same(failed.names, declined.names));
    EXPECT_TRUE(same(failed.name_block_offsets, declined.name_block_offsets));
    EXPECT_EQ(failed.name_record_count, declined.name_record_count);
    EXPECT_EQ(entry_path(failed, 4), "R:\\walked");
    EXPECT_EQ(failed.large_sizes.size(), 1u);
    EXPECT_EQ(failed.summary_entries.size(), 1u);

    auto const warnings = [](std::vector<test::CapturedRecord> const& records) {
        std::vector<std::string> texts;
        for (auto const& record : records) {
            if (record.level == log::Level::Warn)
                texts.push_back(record.message);
        }
        return texts;
    };
    ASSERT_EQ(warnings(failed_log).size(), 1u);
    EXPECT_TRUE(warnings(failed_log)[0].starts_with("global search: MFT listing failed for R:\\, walking instead: "));
    EXPECT_TRUE(warnings(declined_log).empty());
}

} // namespace
} // namespace vumo::core::index
