// Counting what a bin folder holds, on real fixture folders: the first count, the cache file that
// spares the next start from reading the records again, the folder watch that keeps the count
// current, and giving a record up while it is being counted.

#include "fileops/bin_usage_count.h"

#include "core/fs/windows_file_system.h"
#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"
#include "fileops/recycle_record.h"
#include "fileops/tests/tree_support.h"
#include "platform/latch.h"
#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vumo::fileops {
namespace {

using test::ScratchFolder;

// The local files, with the record reads counted and, when asked, the folder listing held back
// until the test lets it go.
class CountingFiles final : public vumo::test::FileSystemStub {
public:
    mutable std::atomic<size_t> head_reads { 0 };
    std::optional<Latch> listing_gate;
    mutable Latch listing_started { 1 };

    core::IoResult<std::unique_ptr<core::EntryReader>> read_dir(std::string_view path) const override
    {
        listing_started.count_down();
        if (listing_gate)
            const_cast<Latch&>(*listing_gate).wait();
        return m_local->read_dir(path);
    }
    core::IoResult<core::Entry> stat(std::string_view path) const override { return m_local->stat(path); }
    core::IoResult<core::WatchGuard> watch_dir(std::string_view path, core::WatchCallback callback) const override
    {
        return m_local->watch_dir(path, std::move(callback));
    }
    core::IoResult<core::Bytes> read_file(std::string_view path, uint64_t limit) const override
    {
        return m_local->read_file(path, limit);
    }
    core::IoResult<core::Bytes> read_head(std::string_view path, uint64_t count) const override
    {
        ++head_reads;
        return m_local->read_head(path, count);
    }

private:
    std::shared_ptr<core::WindowsFileSystem const> m_local = core::local_file_system();
};

void put_record(std::string const& bin, int i, uint64_t size)
{
    test::write_file(fmt::format("{}\\$I{:06}.txt", bin, i),
        write_recycle_record({ size, 0x01DA'0000'0000'0000, fmt::format("C:\\old\\f{}.txt", i) }));
}

// Waits for what the counting thread does in its own time; the limit only ends a test that would
// otherwise hang.
template<class Condition> bool eventually(Condition condition)
{
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

uint64_t total_of(BinUsage& usage)
{
    std::lock_guard lock(usage.mutex);
    return usage.table.total;
}

TEST(BinUsageCount, FirstCountThenARestartReadsNothing)
{
    ScratchFolder root(test::temp_folder());
    std::string const bin = root.join("C\\$Recycle.Bin\\S-1-5-21-1");
    std::string const cache_folder = root.join("cache");
    uint64_t expected = 0;
    for (int i = 0; i < 500; ++i) {
        put_record(bin, i, 1000 + i);
        expected += 1000 + i;
    }
    // Not counted: a record of an unknown version, one too short, a folder named like a record.
    auto three = write_recycle_record({ 1'000'000, 0x01DA'0000'0000'0000, "C:\\old\\three.txt" });
    three[0] = 3;
    test::write_file(bin + "\\$Ithree", three);
    test::write_file(bin + "\\$Ishort", std::string(23, '\x02'));
    test::make_folder(bin + "\\$Ifolder");
    test::write_file(bin + "\\$R000001.txt", "the item itself is not read");

    // The cache file is named by the drive letter; the fixture's folder lies on the temporary
    // folder's drive.
    auto const cache_file = [&] { return cache_folder + "\\" + *bin_usage_cache_name(bin); };
    {
        auto files = std::make_shared<CountingFiles>();
        BinUsageRegistry registry(cache_folder, files);
        auto const usage = registry.usage_for(bin);
        EXPECT_EQ(registry.usage_for(bin + "\\"), usage); // one record per folder, however spelt
        auto const reading = read_bin_usage(*usage);
        EXPECT_EQ(reading.status, BinUsageStatus::Ready);
        EXPECT_EQ(reading.total, expected);
        EXPECT_EQ(files->head_reads.load(), 502u); // the 500, version 3 and the short one
        std::lock_guard lock(usage->mutex);
        EXPECT_TRUE(usage->table.entries.contains("$Ithree"));
        EXPECT_FALSE(usage->table.entries.contains("$Ishort"));
    }
    ASSERT_TRUE(test::exists(cache_file()));
    auto last_write = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        GetFileAttributesExW(to_wide_nul(cache_file()).c_str(), GetFileExInfoStandard, &data);
        return (uint64_t { data.ftLastWriteTime.dwHighDateTime } << 32) | data.ftLastWriteTime.dwLowDateTime;
    };
    uint64_t const first_write = last_write();

    {
        auto files = std::make_shared<CountingFiles>();
        BinUsageRegistry registry(cache_folder, files);
        auto const reading = read_bin_usage(*registry.usage_for(bin));
        EXPECT_EQ(reading.status, BinUsageStatus::Ready);
        EXPECT_EQ(reading.total, expected);
        EXPECT_EQ(files->head_reads.load(), 1u); // the short record, which the cache never holds
    }
    EXPECT_EQ(last_write(), first_write); // nothing worth saving again

    // A cache file of another folder under this drive's name: ignored as a whole, and said so.
    {
        BinUsageTable other;
        insert_bin_usage_entry(other, "$I000001.txt", { 0, 0, 2, 1'000'000, 0, 0 });
        save_bin_usage_cache(cache_file(), bin_usage_cache_bytes("C:\\$Recycle.Bin\\S-1-5-21-2", other));
        vumo::test::LogCapture log;
        auto files = std::make_shared<CountingFiles>();
        BinUsageRegistry registry(cache_folder, files);
        auto const reading = read_bin_usage(*registry.usage_for(bin));
        EXPECT_EQ(reading.total, expected);
        EXPECT_EQ(files->head_reads.load(), 502u);
        EXPECT_EQ(log.starting_with("recycle bin cache").size(), 1u);
    }
}

TEST(BinUsageCount, TheWatchKeepsTheCountCurrent)
{
    ScratchFolder root(test::temp_folder());
    std::string const bin = root.join("$Recycle.Bin\\S-1-5-21-1");
    put_record(bin, 1, 100);
    put_record(bin, 2, 20);
    BinUsageRegistry registry(std::nullopt, core::local_file_system());
    auto const usage = registry.usage_for(bin);
    ASSERT_EQ(read_bin_usage(*usage).total, 120u);

    put_record(bin, 3, 3000);
    EXPECT_TRUE(eventually([&] { return total_of(*usage) == 3120; }));
    ASSERT_TRUE(DeleteFileW(to_wide_nul(bin + "\\$I000001.txt").c_str()));
    EXPECT_TRUE(eventually([&] { return total_of(*usage) == 3020; }));
    // A record that changes in place is read again (here its size changes too, so that a clock
    // too coarse to tell the two writes apart cannot hide the change).
    test::write_file(
        bin + "\\$I000002.txt", write_recycle_record({ 7, 0x01DA'0000'0000'0000, "C:\\old\\longer name.txt" }));
    EXPECT_TRUE(eventually([&] { return total_of(*usage) == 3007; }));
}

TEST(BinUsageCount, AFolderThatCannotBeCountedAndAGivenUpRecord)
{
    ScratchFolder root(test::temp_folder());
    {
        vumo::test::LogCapture log;
        BinUsageRegistry registry(std::nullopt, core::local_file_system());
        auto const reading = read_bin_usage(*registry.usage_for(root.join("no such bin")));
        EXPECT_EQ(reading.status, BinUsageStatus::Unavailable);
        EXPECT_EQ(log.starting_with("recycle bin").size(), 1u);
    }

    std::string const bin = root.join("bin");
    put_record(bin, 1, 100);
    auto files = std::make_shared<CountingFiles>();
    files->listing_gate.emplace(1);
    BinUsageRegistry registry(std::nullopt, files);
    auto const usage = registry.usage_for(bin);
    files->listing_started.wait();
    // Given up while it is still counting: its readers hear at once, and the next request counts
    // afresh.
    registry.give_up(usage);
    EXPECT_EQ(read_bin_usage(*usage).status, BinUsageStatus::Unavailable);
    files->listing_gate->count_down();
    auto const fresh = registry.usage_for(bin);
    EXPECT_NE(fresh, usage);
    EXPECT_EQ(read_bin_usage(*fresh).total, 100u);
}

} // namespace
} // namespace vumo::fileops
