#include "indexd/volume.h"

#include "indexd/tests/mft_fixture.h"
#include "platform/environment.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace vumo::indexd {
namespace {

using namespace vumo::indexd::testing;

TEST(VolumeGeometry, FromTheVolumeDataAnswer)
{
    std::vector<uint8_t> answer(96, 0);
    store<uint32_t>(answer, 40, 512);
    store<uint32_t>(answer, 44, 4096);
    store<uint32_t>(answer, 48, 1024);
    store<int64_t>(answer, 56, 0x40000);
    store<int64_t>(answer, 64, 786432);
    auto geometry = geometry_from_volume_data(answer);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->bytes_per_sector, 512u);
    EXPECT_EQ(geometry->bytes_per_cluster, 4096u);
    EXPECT_EQ(geometry->bytes_per_record, 1024u);
    EXPECT_EQ(geometry->mft_valid_length, 0x40000u);
    EXPECT_EQ(geometry->mft_start_lcn, 786432u);

    store<int64_t>(answer, 56, -5);
    store<int64_t>(answer, 64, -1);
    geometry = geometry_from_volume_data(answer);
    EXPECT_EQ(geometry->mft_valid_length, 0u);
    EXPECT_EQ(geometry->mft_start_lcn, 0u);
    EXPECT_FALSE(geometry_from_volume_data(std::span(answer).first(40)));
}

TEST(VolumeGeometry, FromABootSector)
{
    auto sector_with = [](uint16_t sector, uint8_t cluster_code, int8_t record_code) {
        std::vector<uint8_t> boot(512, 0);
        std::memcpy(boot.data() + 3, "NTFS    ", 8);
        store(boot, 0x0B, sector);
        boot[0x0D] = cluster_code;
        store<uint64_t>(boot, 0x30, 4);
        boot[0x40] = static_cast<uint8_t>(record_code);
        return boot;
    };
    struct {
        uint16_t sector;
        uint8_t cluster_code;
        int8_t record_code;
        std::optional<std::pair<uint64_t, uint64_t>> cluster_and_record;
    } const cases[] = {
        { 512, 8, -10, std::pair(4096, 1024) },
        { 4096, 1, -12, std::pair(4096, 4096) },
        { 512, 0xF4, -10, std::pair(512ull << 12, 1024) }, // 2^12 sectors per cluster
        { 512, 1, 2, std::pair(512, 1024) }, // two clusters per record
        { 512, 0, -10, std::nullopt },
        { 500, 8, -10, std::nullopt },
        { 512, 8, 0, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::tuple(c.sector, c.cluster_code, c.record_code)));
        auto const geometry = geometry_from_boot_sector(sector_with(c.sector, c.cluster_code, c.record_code));
        ASSERT_EQ(geometry.has_value(), c.cluster_and_record.has_value());
        if (geometry) {
            EXPECT_EQ(geometry->bytes_per_cluster, c.cluster_and_record->first);
            EXPECT_EQ(geometry->bytes_per_record, c.cluster_and_record->second);
            EXPECT_EQ(geometry->mft_start_lcn, 4u);
        }
    }
    auto fat = sector_with(512, 8, -10);
    std::memcpy(fat.data() + 3, "MSDOS5.0", 8);
    EXPECT_FALSE(geometry_from_boot_sector(fat));
}

TEST(VolumeAccess, SeekPenaltyChunksErrorTextsAndTheSummary)
{
    std::vector<uint8_t> answer(12, 0);
    answer[8] = 1;
    EXPECT_EQ(seek_penalty_from_answer(answer, 12), SeekPenalty::Yes);
    EXPECT_EQ(seek_penalty_from_answer(answer, 8), SeekPenalty::NotReported);
    answer[8] = 0;
    EXPECT_EQ(seek_penalty_from_answer(answer, 9), SeekPenalty::No);
    EXPECT_EQ(chunk_size_for(SeekPenalty::Yes), 0x100000u);
    EXPECT_EQ(chunk_size_for(SeekPenalty::No), 0x400000u);
    EXPECT_EQ(chunk_size_for(SeekPenalty::NotReported), 0x400000u);

    OsError const denied { static_cast<int32_t>(0x80070005), "Access is denied." };
    EXPECT_EQ((MftError { MftError::Kind::Open, denied }).text(), "Access is denied.");
    EXPECT_EQ((MftError { MftError::Kind::NotNtfs, denied }).text(), "not NTFS: Access is denied.");
    EXPECT_EQ((MftError { MftError::Kind::Unreadable, {} }).text(), "cannot read the MFT");

    MftListing listing;
    listing.records.resize(300);
    listing.names.resize(250);
    EXPECT_EQ(mft_summary_line("C:\\", listing, 1.25f, SeekPenalty::No, true),
        "C:\\: MFT 300 records, 250 names, 1.2 s (seek penalty Some(false), low priority true)");
    EXPECT_EQ(mft_summary_line("d:\\", listing, 0.0f, SeekPenalty::NotReported, false),
        "d:\\: MFT 300 records, 250 names, 0.0 s (seek penalty None, low priority false)");
}

TEST(VolumeAccess, UnalignedReadsGoThroughWholeSectors)
{
    std::vector<uint8_t> disk(4096);
    for (size_t i = 0; i < disk.size(); ++i)
        disk[i] = static_cast<uint8_t>(i * 7);
    std::vector<std::pair<uint64_t, uint64_t>> reads;
    bool short_reads = false;
    RawRead const read = [&](uint64_t offset, uint8_t* data, uint64_t size) -> std::optional<uint64_t> {
        reads.emplace_back(offset, size);
        uint64_t const got = short_reads ? size - 1 : size;
        std::memcpy(data, disk.data() + offset, got);
        return got;
    };

    std::vector<uint8_t> buffer(100);
    ASSERT_TRUE(read_sector_aligned(read, 512, 1000, buffer));
    EXPECT_EQ(reads, (std::vector<std::pair<uint64_t, uint64_t>> { { 512, 1024 } }));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), disk.begin() + 1000));

    // Whole sectors into a sector-aligned buffer go straight in.
    alignas(4096) static uint8_t aligned[1024];
    reads.clear();
    ASSERT_TRUE(read_sector_aligned(read, 512, 2048, aligned));
    EXPECT_EQ(reads, (std::vector<std::pair<uint64_t, uint64_t>> { { 2048, 1024 } }));
    EXPECT_EQ(aligned[5], disk[2053]);

    EXPECT_FALSE(read_sector_aligned(read, 512, UINT64_MAX - 10, buffer)) << "the end overflows";
    short_reads = true;
    EXPECT_FALSE(read_sector_aligned(read, 512, 1000, buffer));
    EXPECT_FALSE(read_sector_aligned(read, 512, 2048, aligned));
}

TEST(VolumeAccess, DriveRootsOnly)
{
    for (std::string_view root : { "C:", "C:\\Windows", "", "CC:\\" }) {
        SCOPED_TRACE(root);
        auto const listing = open_mft_volume(root, false, [] { return false; });
        ASSERT_FALSE(listing);
        EXPECT_EQ(listing.error().kind, MftError::Kind::Open);
        EXPECT_EQ(listing.error().os.code, static_cast<int32_t>(0x8007007B));
    }
    // Under Wine the volume opens but answers no NTFS query; on Windows without an
    // administrator's rights it does not open. Either way it is a clean failure.
    auto const system_drive = open_mft_volume("c:\\", true, [] { return false; });
    if (!system_drive) {
        EXPECT_NE(system_drive.error().kind, MftError::Kind::Unreadable);
    }
}

// The images the test set-up makes with ntfs-3g beside the test program's folder; none when the
// tools were missing there.
std::optional<std::string> image_folder()
{
    std::string folder = executable_path();
    for (int up = 0; up < 2; ++up)
        folder = folder.substr(0, folder.rfind('\\'));
    folder += "\\test-images\\ntfs";
    if (GetFileAttributesW(to_wide_nul(folder + "\\mixed.manifest").c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return folder;
}

std::vector<uint8_t> read_file(std::string const& path)
{
    std::ifstream in(std::filesystem::path(to_wide_nul(path).c_str()), std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// Every item below the root as "path<TAB>kind<TAB>size", kind "d" for a folder, "l" for a
// junction, "f" for a file: built from the listing's names and parents, the way the manifest of
// the image names what ntfs-3g was asked to make. System files (records below 24) are left out.
std::multiset<std::string> items_of(MftListing const& listing)
{
    std::map<uint32_t, NameEntry> folder_names;
    for (auto const& entry : listing.names) {
        if (entry.record < listing.records.size() && (listing.records[entry.record].flags & record_flag::directory))
            folder_names.emplace(entry.record, entry);
    }
    auto const folder_path = [&](uint32_t record) -> std::optional<std::string> {
        std::string path;
        for (int depth = 0; record != 5; ++depth) {
            auto const it = folder_names.find(record);
            if (record < 24 || it == folder_names.end() || depth > 64)
                return std::nullopt;
            path = std::string(listing.name_of(it->second)) + (path.empty() ? "" : "\\" + path);
            record = it->second.parent;
        }
        return path;
    };
    std::multiset<std::string> items;
    for (auto const& entry : listing.names) {
        if (entry.record < 24)
            continue;
        auto const parent = folder_path(entry.parent);
        if (!parent)
            continue;
        RecordFacts const& facts = listing.records[entry.record];
        bool const folder = facts.flags & record_flag::directory;
        char const kind = !folder ? 'f' : facts.reparse_tag == 0xA0000003 ? 'l' : 'd';
        std::string const name(listing.name_of(entry));
        items.insert((parent->empty() ? name : *parent + "\\" + name) + "\t" + kind + "\t"
            + std::to_string(folder ? 0 : facts.size));
    }
    return items;
}

class MftImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const folder = image_folder();
        if (!folder)
            GTEST_SKIP() << "no NTFS images (ntfs-3g missing where the tests were set up)";
        m_image = *folder + "\\mixed.img";
        auto const manifest = read_file(*folder + "\\mixed.manifest");
        std::istringstream lines(std::string(manifest.begin(), manifest.end()));
        for (std::string line; std::getline(lines, line);)
            m_expected.insert(line);
    }

    std::string m_image;
    std::multiset<std::string> m_expected;
};

// A volume of thousands of files, long names, hard links, deleted files and names from every
// Unicode plane, whose table ntfs-3g had to split over hundreds of extents listed in extension
// records: read through the file, every item comes back with its size, and nothing deleted.
TEST_F(MftImage, ListsWhatNtfs3gWrote)
{
    auto const listing = open_mft_image(m_image, [] { return false; });
    ASSERT_TRUE(listing) << listing.error().text();
    auto const items = items_of(*listing);
    std::vector<std::string> missing, extra;
    std::set_difference(m_expected.begin(), m_expected.end(), items.begin(), items.end(), std::back_inserter(missing));
    std::set_difference(items.begin(), items.end(), m_expected.begin(), m_expected.end(), std::back_inserter(extra));
    EXPECT_EQ(missing, std::vector<std::string> {});
    EXPECT_EQ(extra, std::vector<std::string> {});
    EXPECT_GT(m_expected.size(), 10000u);
    EXPECT_TRUE(m_expected.contains("Unicode\\lone-\uFFFD-surrogate\tf\t0"));
    EXPECT_TRUE(m_expected.contains("Docs\\other folder.txt\tf\t1234"));

    // Times come from the standard information: every item was written after 2020.
    for (auto const& entry : listing->names) {
        if (entry.record >= 24) {
            ASSERT_GT(listing->records[entry.record].mtime, 1577836800u) << listing->name_of(entry);
        }
    }
}

TEST_F(MftImage, AnyChunkSizeGivesTheSameTables)
{
    auto const bytes = read_file(m_image);
    MemoryVolume volume(bytes.size());
    volume.bytes = bytes;
    auto const geometry = geometry_from_boot_sector(std::span(bytes).first(512));
    ASSERT_TRUE(geometry);
    auto const extent = locate_mft_runs(volume, *geometry);
    ASSERT_TRUE(extent);
    EXPECT_GT(extent->runs.size(), 100u) << "the table is fragmented";

    auto const reference = parse_mft(volume, *geometry, 0x400000, [] { return false; });
    ASSERT_TRUE(reference);
    for (uint64_t chunk : { uint64_t(4096), uint64_t(0x100000) }) {
        SCOPED_TRACE(chunk);
        auto const listing = parse_mft(volume, *geometry, chunk, [] { return false; });
        ASSERT_TRUE(listing);
        EXPECT_EQ(listing->records, reference->records);
        EXPECT_EQ(listing->names, reference->names);
        EXPECT_EQ(listing->name_bytes, reference->name_bytes);
    }
}

TEST_F(MftImage, DamagedOrForeignImagesFailWithTheirError)
{
    test::TempDir const temp;
    auto bytes = read_file(m_image);
    auto const geometry = geometry_from_boot_sector(std::span(bytes).first(512));
    ASSERT_TRUE(geometry);
    auto const write = [&](std::string const& name, std::vector<uint8_t> const& data) {
        std::string const path = temp.path() + "\\" + name;
        std::ofstream(std::filesystem::path(to_wide_nul(path).c_str()), std::ios::binary)
            .write(reinterpret_cast<char const*>(data.data()), std::streamsize(data.size()));
        return path;
    };
    // Record 0 torn: the table cannot be located.
    auto torn = bytes;
    torn[geometry->mft_start_lcn * geometry->bytes_per_cluster + 510] ^= 0xFF;
    auto const unreadable = open_mft_image(write("torn.img", torn), [] { return false; });
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().text(), "cannot read the MFT");

    std::vector<uint8_t> foreign(bytes.begin(), bytes.begin() + 4096);
    std::memcpy(foreign.data() + 3, "EXFAT   ", 8);
    auto const not_ntfs = open_mft_image(write("foreign.img", foreign), [] { return false; });
    ASSERT_FALSE(not_ntfs);
    EXPECT_EQ(not_ntfs.error().kind, MftError::Kind::NotNtfs);
    EXPECT_TRUE(not_ntfs.error().text().starts_with("not NTFS: ")) << not_ntfs.error().text();

    auto const missing = open_mft_image(temp.path() + "\\none.img", [] { return false; });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, MftError::Kind::Open);
    EXPECT_EQ(missing.error().os.code, static_cast<int32_t>(0x80070002));

    auto const stopped = open_mft_image(m_image, [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, MftError::Kind::Unreadable);
}

} // namespace
} // namespace vumo::indexd
