#include "fileops/holders.h"

#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>

namespace vumo::fileops {
namespace {

// The two sources of an imagined system: what the Restart Manager and the kernel say.
class FakeSources final : public HolderSources {
public:
    int32_t missing = 0;
    std::map<std::string, std::vector<uint32_t>> kernel;
    std::vector<ManagedProcess> managed;
    int32_t list_error = 0;
    std::map<uint32_t, std::string> images;
    mutable int lists = 0;

    int32_t unavailable() const override { return missing; }
    std::vector<uint32_t> kernel_process_ids(std::string_view file) const override
    {
        auto found = kernel.find(std::string(file));
        return found == kernel.end() ? std::vector<uint32_t> {} : found->second;
    }
    ListResult restart_manager_list(std::vector<std::string> const&, std::vector<uint32_t> const&) const override
    {
        ++lists;
        return { managed, list_error };
    }
    std::optional<std::string> image_name(uint32_t pid) const override
    {
        auto found = images.find(pid);
        if (found == images.end())
            return std::nullopt;
        return found->second;
    }
};

FilesToAsk just_itself(std::string_view path) { return { { std::string(path) }, 0 }; }

TEST(Holders, OnlyTheFirstThreeInUseOrDeniedAreExamined)
{
    FakeSources sources;
    sources.managed = { { 40, "Editor", "" } };
    std::vector<ItemFailure> failures;
    failures.push_back({ "C:\\ro", FailureReason::ReadOnly, "", { { "kept", 1 } } });
    for (int i = 0; i < 10; ++i)
        failures.push_back({ "C:\\f" + std::to_string(i), FailureReason::InUse, "", {} });
    find_holders(failures, sources, just_itself);
    EXPECT_EQ(failures[0].holders, (std::vector<Holder> { { "kept", 1 } }));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(failures[i].holders, (std::vector<Holder> { { "Editor", 40 } })) << i;
    for (int i = 4; i <= 10; ++i)
        EXPECT_TRUE(failures[i].holders.empty()) << i;
    EXPECT_EQ(sources.lists, 3);
}

TEST(Holders, BothSourcesJoinedOnceEach)
{
    FakeSources sources;
    sources.kernel["C:\\f"] = { 7, 8, 9 };
    sources.managed = { { 7, "", "svc" }, { 11, "", "" } };
    sources.images = { { 7, "seven.exe" }, { 8, "eight.exe" }, { 11, "eleven.exe" } };
    std::vector<ItemFailure> failures = { { "C:\\f", FailureReason::AccessDenied, "", {} } };
    find_holders(failures, sources, just_itself);
    // 7 once, with the manager's name; 9 has no image name and is left out.
    EXPECT_EQ(failures[0].holders, (std::vector<Holder> { { "svc", 7 }, { "eleven.exe", 11 }, { "eight.exe", 8 } }));
}

TEST(Holders, AFailedLookupLeavesNoHoldersAndSaysWhy)
{
    vumo::test::LogCapture log;
    FakeSources sources;
    sources.missing = static_cast<int32_t>(0x8007007E);
    std::vector<ItemFailure> failures = { { "C:\\f", FailureReason::InUse, "", { { "old", 2 } } } };
    find_holders(failures, sources, just_itself);
    EXPECT_TRUE(failures[0].holders.empty());
    EXPECT_EQ(log.starting_with("in-use lookup for C:\\f failed").size(), 1u);

    FakeSources busy;
    busy.list_error = static_cast<int32_t>(0x800700EA);
    failures = { { "C:\\g", FailureReason::InUse, "", {} } };
    find_holders(failures, busy, just_itself);
    EXPECT_TRUE(failures[0].holders.empty());
}

TEST(Holders, AFolderIsAskedAboutTheFilesInsideIt)
{
    test::ScratchFolder root(test::temp_folder());
    test::write_file(root.join("tree\\a.txt"), "a");
    test::write_file(root.join("tree\\sub\\b.txt"), "b");
    auto const asked = files_to_ask(root.join("tree"));
    EXPECT_EQ(asked.error, 0);
    EXPECT_EQ(asked.files.size(), 2u);
    EXPECT_NE(files_to_ask(root.join("gone")).error, 0);
}

TEST(Holders, ARealHeldFileHasTheSystemsAnswer)
{
    // Wine's Restart Manager lists nobody and its kernel query is missing: the list stays empty
    // and nothing fails. On Windows the holder is named.
    test::ScratchFolder root(test::temp_folder());
    test::write_file(root.join("held.txt"), "h");
    test::FileHolder holder(root.join("held.txt"));
    ASSERT_TRUE(holder.held());
    std::vector<ItemFailure> failures = { { root.join("held.txt"), FailureReason::InUse, "", {} } };
    vumo::test::LogCapture log;
    find_holders(failures);
    for (auto const& h : failures[0].holders)
        EXPECT_EQ(h.pid, holder.pid());
    // Both sources answered (with nobody, under Wine): nothing failed, so nothing is logged.
    EXPECT_TRUE(log.starting_with("in-use lookup").empty());
}

} // namespace
} // namespace vumo::fileops
