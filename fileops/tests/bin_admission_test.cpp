// Admission of a volume's recycle bin to the program's own recycling: the room rule that never
// makes room by deleting the user's items, the verdict on a bin's records and how long it lasts,
// the count check, and the whole admission on fixture bins (scratch folders given as volume
// roots with the facts a test chooses, and a real drive of the test prefix).

#include "fileops/bin_admission.h"

#include "core/fs/windows_file_system.h"
#include "fileops/recycle_bin.h"
#include "fileops/recycle_record.h"
#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;
constexpr uint64_t mib = 1024 * 1024;

VolumeBin bin_of(uint32_t capacity_mib, uint64_t usage, uint64_t added)
{
    VolumeBin bin;
    bin.admission = BinAdmission::Admitted;
    bin.capacity_mib = capacity_mib;
    bin.usage = usage;
    bin.added = added;
    return bin;
}

// What used to cost the user their oldest items: a bin at or near its maximum, or one whose
// maximum is 0, never makes room; the item goes to Windows instead.
TEST(BinAdmission, RoomForAnItem)
{
    struct {
        char const* what;
        uint32_t capacity_mib;
        uint64_t usage, added, size;
        BinRoom room;
    } const cases[] = {
        { "10 MiB into a bin of 5", 5, 0, 0, 10 * mib, BinRoom::TooBig },
        { "3 MiB into an empty bin of 5", 5, 0, 0, 3 * mib, BinRoom::Fits },
        { "3 MiB more after 3 MiB of this operation", 5, 3 * mib, 3 * mib, 3 * mib, BinRoom::TooBig },
        { "exactly the maximum", 5, 0, 0, 5 * mib, BinRoom::Fits },
        { "fits only once older items went", 5, 4 * mib, 0, 2 * mib, BinRoom::LeaveToWindows },
        { "a full bin, one byte more", 5, 5 * mib, 0, 1, BinRoom::LeaveToWindows },
        { "maximum 0, an empty file into a bin holding items", 0, 100, 0, 0, BinRoom::LeaveToWindows },
        { "maximum 0, an empty file into an empty bin", 0, 0, 0, 0, BinRoom::Fits },
        { "maximum 0, one byte", 0, 0, 0, 1, BinRoom::TooBig },
        { "sizes that would wrap", 5, ~uint64_t { 0 }, 0, 1, BinRoom::LeaveToWindows },
        { "an item size that would wrap", 5, 0, 1, ~uint64_t { 0 }, BinRoom::TooBig },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(room_for_item(bin_of(c.capacity_mib, c.usage, c.added), c.size), c.room);
    }
}

TEST(BinAdmission, VerdictsOnABinsRecords)
{
    using L = RecordLayout;
    using V = BinRecordsVerdict;
    struct {
        char const* what;
        std::vector<RecordLayout> layouts;
        BinRecordsVerdict verdict;
    } const cases[] = {
        { "none", {}, V::NoRecords },
        { "all current", { L::Current, L::Current }, V::Current },
        { "a damaged one", { L::Current, L::Damaged }, V::Damaged },
        { "an older one after a damaged one", { L::Damaged, L::Older }, V::Older },
        { "an older one first", { L::Older, L::Current }, V::Older },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(judge_bin_records(c.layouts), c.verdict);
    }
}

TEST(BinAdmission, VersionsThatCount)
{
    EXPECT_TRUE(counted_versions_list("10.0.19045\n", "10.0.19045"));
    EXPECT_TRUE(counted_versions_list("6.1.7601\r\n10.0.19045", "10.0.19045"));
    EXPECT_FALSE(counted_versions_list("10.0.190450\n", "10.0.19045"));
    EXPECT_FALSE(counted_versions_list(" 10.0.19045\n", "10.0.19045"));
    EXPECT_FALSE(counted_versions_list("", "10.0.19045"));
    EXPECT_EQ(counted_versions_with("", "10.0.1"), "10.0.1\n");
    EXPECT_EQ(counted_versions_with("6.1.7601", "10.0.1"), "6.1.7601\n10.0.1\n");
    EXPECT_EQ(counted_versions_with("10.0.1\n", "10.0.1"), "10.0.1\n");
}

TEST(BinAdmission, TheCountCheck)
{
    struct {
        char const* what;
        uint64_t before;
        std::vector<std::optional<uint64_t>> answers; // the rest answer as the last
        BinCountCheck check;
        size_t reads;
    } const cases[] = {
        { "counted at once", 5, { 6 }, BinCountCheck::Counted, 1 },
        { "counted on the third read", 5, { 5, std::nullopt, 6 }, BinCountCheck::Counted, 3 },
        { "never counted", 5, { 5 }, BinCountCheck::NotCounted, 6 },
        { "the count fell", 5, { 4 }, BinCountCheck::NotCounted, 6 },
        { "never read", 5, { std::nullopt }, BinCountCheck::NotCounted, 6 },
        { "an empty bin counted late", 0, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 }, BinCountCheck::Counted, 10 },
        { "an empty bin not counted yet", 0, { 0 }, BinCountCheck::EmptyNotCountedYet, 16 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        size_t reads = 0;
        size_t pauses = 0;
        std::vector<std::string> changed;
        BinCountProbe const probe {
            .query =
                [&](std::string_view root) -> std::optional<BinQuery> {
                    EXPECT_EQ(root, "R:\\");
                    auto const answer = c.answers[std::min(reads++, c.answers.size() - 1)];
                    return answer ? std::optional(BinQuery { 0, *answer }) : std::nullopt;
                },
            .folder_changed = [&](std::string_view folder) { changed.emplace_back(folder); },
            .pause = [&] { ++pauses; },
        };
        EXPECT_EQ(check_bin_counted("R:\\", "R:\\$Recycle.Bin\\S-1-5-21-1", c.before, probe), c.check);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(pauses, c.reads - 1);
        EXPECT_EQ(changed, std::vector<std::string> { "R:\\$Recycle.Bin\\S-1-5-21-1" }); // told before the reads
    }
}

std::string record_of(uint64_t size, uint64_t version = 2)
{
    std::string bytes = write_recycle_record({ size, 0x01DA'0000'0000'0000, "C:\\old\\item.txt" });
    bytes[0] = static_cast<char>(version);
    return bytes;
}

// A fixture bin in a scratch folder given as a volume root, with the facts a test sets.
struct FixtureVolume {
    ScratchFolder scratch { test::temp_folder() };
    std::string root = scratch.path() + "\\";
    std::string sid = *process_user_sid();
    std::string folder = root + "$Recycle.Bin\\" + sid;
    bool fixed_ntfs = true;
    std::optional<VolumeBinSettings> settings = VolumeBinSettings { 100, false };
    std::optional<BinQuery> count = BinQuery { 0, 7 };
    BinCountState count_state = BinCountState::Unverified;
    std::vector<BinUsageReading> readings { { BinUsageStatus::Ready, 0 } }; // one per request, the last repeated
    size_t usage_requests = 0;
    size_t given_up = 0;
    std::optional<BinLayoutCache> layouts { std::in_place }; // emplaced afresh as after a restart

    BinAdmissionSystem system()
    {
        return {
            .fixed_ntfs = [this](std::string_view) { return fixed_ntfs; },
            .open_folder = open_user_bin_folder,
            .settings = [this](std::string_view) { return settings; },
            .query = [this](std::string_view) { return count; },
            .count_state = [this] { return count_state; },
            .usage_for =
                [this](std::string_view asked) {
                    EXPECT_EQ(asked, folder);
                    auto usage = std::make_shared<BinUsage>(folder);
                    auto const reading = readings[std::min(usage_requests++, readings.size() - 1)];
                    usage->status = reading.status;
                    usage->table.total = reading.total;
                    return usage;
                },
            .give_up = [this](std::shared_ptr<BinUsage> const&) { ++given_up; },
            .layouts = &*layouts,
            .files = core::local_file_system(),
        };
    }
    VolumeBin admit() { return admit_volume_bin(root, sid, system()); }
};

TEST(BinAdmission, AFixtureBinIsAdmittedWithItsFacts)
{
    FixtureVolume volume;
    EXPECT_EQ(volume.admit().admission, BinAdmission::Refused); // no bin folder yet
    test::make_folder(volume.folder);
    test::write_file(volume.folder + "\\$IAAAAAA.txt", record_of(1000));
    test::write_file(volume.folder + "\\$RAAAAAA.txt", "x");
    volume.readings = { { BinUsageStatus::Ready, 1000 } };

    auto bin = volume.admit();
    EXPECT_EQ(bin.admission, BinAdmission::CheckCount);
    EXPECT_EQ(bin.count_before, 7u);
    EXPECT_EQ(bin.bin_folder, volume.folder);
    EXPECT_EQ(bin.usage, 1000u);
    EXPECT_EQ(bin.added, 0u);
    EXPECT_EQ(bin.capacity_mib, 100u);
    EXPECT_TRUE(bin.folder_handle);
    EXPECT_EQ(volume.layouts->find(volume.folder), true);

    volume.count_state = BinCountState::Verified;
    volume.count = std::nullopt;
    EXPECT_EQ(volume.admit().admission, BinAdmission::Admitted); // the count is not needed
    volume.count_state = BinCountState::Unverified;
    EXPECT_EQ(volume.admit().admission, BinAdmission::Refused); // needed and unreadable
}

TEST(BinAdmission, RefusalsByTheVolumesFacts)
{
    struct {
        char const* what;
        void (*change)(FixtureVolume&);
        size_t given_up;
    } const cases[] = {
        { "not a fixed NTFS volume", [](FixtureVolume& v) { v.fixed_ntfs = false; }, 0 },
        { "no settings", [](FixtureVolume& v) { v.settings = std::nullopt; }, 0 },
        { "deletes at once", [](FixtureVolume& v) { v.settings = VolumeBinSettings { 100, true }; }, 0 },
        { "usage not counted twice",
            [](FixtureVolume& v) { v.readings = { { BinUsageStatus::Unavailable, 0 } }; }, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureVolume volume;
        test::make_folder(volume.folder);
        c.change(volume);
        EXPECT_EQ(volume.admit().admission, BinAdmission::Refused);
        EXPECT_EQ(volume.given_up, c.given_up);
    }

    // A count that ended unavailable is begun once more, and its second total is the one taken.
    FixtureVolume volume;
    test::make_folder(volume.folder);
    volume.readings = { { BinUsageStatus::Unavailable, 0 }, { BinUsageStatus::Ready, 42 } };
    auto const bin = volume.admit();
    EXPECT_EQ(bin.admission, BinAdmission::CheckCount);
    EXPECT_EQ(bin.usage, 42u);
    EXPECT_EQ(volume.given_up, 1u);
}

TEST(BinAdmission, TheRecordsVerdictAndHowLongItLasts)
{
    FixtureVolume volume;
    test::make_folder(volume.folder);

    // No records: admitted, nothing kept.
    EXPECT_EQ(volume.admit().admission, BinAdmission::CheckCount);
    EXPECT_EQ(volume.layouts->find(volume.folder), std::nullopt);

    // A damaged record among the first eight: refused, and sampled again next time.
    for (int i = 0; i < 3; ++i)
        test::write_file(fmt::format("{}\\$I{:06}", volume.folder, i), record_of(10));
    test::write_file(volume.folder + "\\$I000003", record_of(10).substr(0, 27));
    EXPECT_EQ(volume.admit().admission, BinAdmission::Refused);
    EXPECT_EQ(volume.layouts->find(volume.folder), std::nullopt);
    test::write_file(volume.folder + "\\$I000003", record_of(10));
    EXPECT_EQ(volume.admit().admission, BinAdmission::CheckCount);
    EXPECT_EQ(volume.layouts->find(volume.folder), true);

    // Kept as current: not sampled again.
    test::write_file(volume.folder + "\\$I000004", record_of(10, 1));
    EXPECT_EQ(volume.admit().admission, BinAdmission::CheckCount);

    // A bin of the older layout stays refused for the process, even once its records are current.
    volume.layouts.emplace();
    EXPECT_EQ(volume.admit().admission, BinAdmission::Refused);
    EXPECT_EQ(volume.layouts->find(volume.folder), false);
    test::write_file(volume.folder + "\\$I000004", record_of(10));
    EXPECT_EQ(volume.admit().admission, BinAdmission::Refused);
}

// The whole admission on a drive of the test prefix, with the system's facts: the drive type
// and file system, the volume's settings in the user's registry, the usage count, the shell's
// count of the bin.
TEST(BinAdmission, ARealDrivesBin)
{
    auto const root = test::test_drive('R');
    if (!root)
        GTEST_SKIP() << "drive R: is not mapped";
    auto const sid = process_user_sid();
    ASSERT_TRUE(sid);
    wchar_t name[64];
    ASSERT_TRUE(GetVolumeNameForVolumeMountPointW(to_wide_nul(*root).c_str(), name, 64));
    auto const guid = volume_guid_of(to_utf8(name));
    ASSERT_TRUE(guid);
    test::ScratchKey const settings { std::string(bin_volume_keys) + *guid };
    std::string const folder = *root + "$Recycle.Bin\\" + *sid;
    test::make_folder(folder);
    test::write_file(folder + "\\$IREAL01.txt", record_of(2048));
    test::write_file(folder + "\\$RREAL01.txt", "x");
    struct Cleanup {
        std::string bin;
        ~Cleanup()
        {
            DeleteFileW(to_wide_nul(bin + "\\$IREAL01.txt").c_str());
            DeleteFileW(to_wide_nul(bin + "\\$RREAL01.txt").c_str());
        }
    } const cleanup { folder };

    EXPECT_EQ(admit_volume_bin(*root, *sid).admission, BinAdmission::Refused); // no settings
    settings.set_dword("MaxCapacity", 0);
    settings.set_dword("NukeOnDelete", 0);
    reset_bin_count_state_for_testing(BinCountState::Unverified);
    auto const bin = admit_volume_bin(*root, *sid);
    reset_bin_count_state_for_testing(std::nullopt);
    EXPECT_EQ(bin.admission, BinAdmission::CheckCount); // Wine's shell answers a count
    EXPECT_EQ(bin.bin_folder, folder);
    EXPECT_EQ(bin.usage, 2048u);
    EXPECT_EQ(bin.capacity_mib, 0u);
    // A maximum of 0: nothing goes in beside the bin's items, and nothing of them is made room for.
    EXPECT_EQ(room_for_item(bin, 0), BinRoom::LeaveToWindows);
    EXPECT_EQ(room_for_item(bin, 1), BinRoom::TooBig);

    settings.set_dword("NukeOnDelete", 1);
    EXPECT_EQ(admit_volume_bin(*root, *sid).admission, BinAdmission::Refused);
    EXPECT_TRUE(test::exists(folder + "\\$RREAL01.txt")); // admission changes nothing in the bin
}

} // namespace
} // namespace vumo::fileops
