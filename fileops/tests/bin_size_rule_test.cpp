// Whether an item is too big for its volume's recycle bin: the maximum by the volume's facts, the
// size of a folder's contents, the rule on real files with the facts given, and the elevated run
// taking such items out of a recycle before Windows could delete them for good.

#include "fileops/bin_size_rule.h"

#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"
#include "fileops/runner.h"
#include "fileops/tests/tree_support.h"

#include <gtest/gtest.h>

#include <map>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

constexpr uint64_t mib = 1024 * 1024;

TEST(BinSizeRule, MaximumOfAVolume)
{
    VolumeBinSettings const five { 5, false };
    VolumeBinSettings const nuke { 5, true };
    struct Case {
        char const* what;
        BinVolumeFacts facts;
        std::optional<uint64_t> maximum;
    };
    Case const cases[] = {
        { "a drive that is not fixed", { false, five, std::nullopt, std::nullopt }, std::nullopt },
        { "no settings, no policy", { true, std::nullopt, std::nullopt, std::nullopt }, std::nullopt },
        { "the volume's capacity", { true, five, std::nullopt, std::nullopt }, 5 * mib },
        { "a capacity of 0", { true, VolumeBinSettings { 0, false }, std::nullopt, std::nullopt }, 0 },
        { "deleting at once", { true, nuke, 10, 1000 }, std::nullopt },
        { "a policy's share of the volume", { true, five, 10, 1000 }, 100 },
        { "a policy above 100 %", { true, std::nullopt, 250, 1000 }, 1000 },
        { "a policy on a volume of unknown size", { true, five, 10, std::nullopt }, std::nullopt },
        { "a policy on a volume of size 0", { true, five, 10, 0 }, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(bin_maximum(c.facts), c.maximum) << c.what;
}

// Folders of entries by path; a folder missing from the map cannot be listed.
class FakeFolders final : public vumo::test::FileSystemStub {
public:
    std::map<std::string, std::vector<core::Entry>> folders;

    core::IoResult<std::unique_ptr<core::EntryReader>> read_dir(std::string_view path) const override
    {
        auto const found = folders.find(std::string(path));
        if (found == folders.end())
            return core::IoError::from_kind(core::IoErrorKind::PermissionDenied, "no");
        return core::entry_reader_over(found->second);
    }
};

core::Entry file(char const* name, uint64_t size)
{
    return core::new_entry(name, core::EntryKind::file(), size, {}, 0);
}
core::Entry folder(char const* name) { return core::new_entry(name, core::EntryKind::folder(), 0, {}, 0x10); }
core::Entry link(char const* name) { return core::new_entry(name, core::EntryKind::link(true), 0, {}, 0x410); }

TEST(BinSizeRule, ContentOfAFolder)
{
    FakeFolders files;
    files.folders["C:\\t"] = { file("a", 100), folder("sub"), link("elsewhere"), file("b", 20) };
    files.folders["C:\\t\\sub"] = { file("c", 3) };
    files.folders["C:\\t\\elsewhere"] = { file("never", 1'000'000) }; // behind a link: not entered

    auto size = folder_content_size(files, "C:\\t", 1'000);
    EXPECT_TRUE(size.complete);
    EXPECT_EQ(size.bytes, 123u);
    size = folder_content_size(files, "C:\\t", 110); // stops once past the limit
    EXPECT_TRUE(size.complete);
    EXPECT_GT(size.bytes, 110u);

    files.folders.erase("C:\\t\\sub");
    size = folder_content_size(files, "C:\\t", 1'000);
    EXPECT_FALSE(size.complete);
}

TEST(BinSizeRule, ItemsOnRealFiles)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("two.bin"), std::string(2 * mib, 'x'));
    test::write_file(root.join("one.bin"), std::string(mib, 'x'));
    test::write_file(root.join("tree\\a.bin"), std::string(600 * 1024, 'a'));
    test::write_file(root.join("tree\\deeper\\b.bin"), std::string(600 * 1024, 'b'));
    test::make_folder(root.join("empty"));

    int asked = 0;
    BinSizeRule rule([&](std::string_view root_path) {
        ++asked;
        EXPECT_EQ(root_path.size(), 3u);
        return BinVolumeFacts { true, VolumeBinSettings { 1, false }, std::nullopt, std::nullopt };
    });
    EXPECT_TRUE(rule.is_too_big(root.join("two.bin")));
    EXPECT_FALSE(rule.is_too_big(root.join("one.bin"))); // exactly the maximum fits
    EXPECT_TRUE(rule.is_too_big(root.join("tree")));
    EXPECT_FALSE(rule.is_too_big(root.join("empty")));
    EXPECT_TRUE(rule.is_too_big("\\\\?\\" + root.join("two.bin")));
    EXPECT_FALSE(rule.is_too_big(root.join("missing.bin")));
    EXPECT_FALSE(rule.is_too_big("\\\\server\\share\\two.bin")); // no drive letter, no rule
    EXPECT_EQ(asked, 1); // one volume, asked once
}

TEST(BinSizeRule, TheElevatedRecycleTakesTooBigItemsOut)
{
    ScratchFolder root(test::temp_folder());
    test::write_file(root.join("big.bin"), std::string(2 * mib, 'x'));
    test::write_file(root.join("small.txt"), "x");
    BinSizeRule::set_facts_for_testing([](std::string_view) {
        return BinVolumeFacts { true, VolumeBinSettings { 1, false }, std::nullopt, std::nullopt };
    });

    // Everything too big: nothing runs, nothing is asked, each comes back as a failure.
    auto progress = std::make_shared<OpProgress>();
    auto outcome
        = run_file_op_elevated(file_op_of(FileOpKind::Delete { { root.join("big.bin") }, true }), nullptr, progress);
    auto const* failures = outcome_failures(outcome);
    ASSERT_TRUE(failures);
    ASSERT_EQ(failures->size(), 1u);
    EXPECT_EQ((*failures)[0].path, root.join("big.bin"));
    EXPECT_EQ((*failures)[0].reason, FailureReason::TooBigForBin);
    EXPECT_FALSE(progress->elevation_prompted.load() || progress->elevation_declined.load());

    // With an item that fits, the rest goes to the elevated engine (declined here: Wine has none),
    // which never sees the big one.
    outcome = run_file_op_elevated(
        file_op_of(FileOpKind::Delete { { root.join("big.bin"), root.join("small.txt") }, true }), nullptr, progress);
    BinSizeRule::set_facts_for_testing(std::nullopt);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_TRUE(test::exists(root.join("big.bin")));
    EXPECT_TRUE(test::exists(root.join("small.txt")));
}

} // namespace
} // namespace vumo::fileops
