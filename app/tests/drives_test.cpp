#include "app/platform/drives.h"
#include "app/app_error.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vumo;
using namespace vumo::app;

namespace {

struct FakeDrive {
    DriveType type = DriveType::NoRoot;
    bool opens = true;
    std::optional<uint32_t> bus;
    bool media = false;
    std::optional<TrackRange> tracks;
    bool volume = false;
};

class FakeDevice final : public DriveDevice {
public:
    explicit FakeDevice(FakeDrive const& drive)
        : m_drive(drive)
    {
    }
    std::optional<uint32_t> bus_type() override { return m_drive.bus; }
    bool media_present() override { return m_drive.media; }
    std::optional<TrackRange> tracks() override { return m_drive.tracks; }

private:
    FakeDrive m_drive;
};

class FakeProbe final : public DriveProbe {
public:
    std::map<char, FakeDrive> drives;
    std::vector<std::string> asked;

    DriveType drive_type(std::string_view path) override
    {
        asked.emplace_back(path);
        auto const* drive = find(path);
        return drive ? drive->type : DriveType::NoRoot;
    }
    std::unique_ptr<DriveDevice> open_device(char letter) override
    {
        auto const found = drives.find(letter);
        if (found == drives.end() || !found->second.opens)
            return nullptr;
        return std::make_unique<FakeDevice>(found->second);
    }
    bool volume_readable(std::string_view root) override
    {
        auto const* drive = find(root);
        return drive && drive->volume;
    }

private:
    FakeDrive const* find(std::string_view path) const
    {
        if (path.empty())
            return nullptr;
        auto const found = drives.find(path[0]);
        return found == drives.end() ? nullptr : &found->second;
    }
};

FakeProbe machine()
{
    FakeProbe probe;
    probe.drives['C'] = { DriveType::Fixed, true, 11 }; // SATA
    probe.drives['D'] = { DriveType::CdRom, true, std::nullopt, false }; // tray empty
    probe.drives['E'] = { DriveType::CdRom, true, std::nullopt, true, std::nullopt, false }; // blank disc
    probe.drives['F'] = { DriveType::CdRom, true, std::nullopt, true, TrackRange { 1, 12 }, false }; // audio
    probe.drives['G'] = { DriveType::CdRom, true, std::nullopt, true, std::nullopt, true }; // data
    probe.drives['H'] = { DriveType::Fixed, true, 7 }; // a USB hard disk
    probe.drives['I'] = { DriveType::Removable };
    probe.drives['J'] = { DriveType::CdRom, false }; // cannot be opened to ask
    probe.drives['K'] = { DriveType::Fixed, true, 14 }; // a bus type beyond the known ones
    probe.drives['L'] = { DriveType::Fixed, false, 7 };
    probe.drives['M'] = { DriveType::Remote };
    probe.drives['N'] = { DriveType::CdRom, true, std::nullopt, true, TrackRange { 0, 0 }, false }; // no track
    probe.drives['O'] = { DriveType::Fixed, true, 12 }; // an SD card reader's fixed disk
    return probe;
}

} // namespace

TEST(Drives, ExternalDrivesAreRemovableOpticalOrOnAnExternalBus)
{
    struct {
        char const* root;
        bool external;
    } const cases[] = {
        { "C:\\", false }, { "h:", true }, { "H:\\", true }, { "I:", true }, { "D:", true }, { "K:", false },
        { "L:", false }, { "M:\\", false }, { "O:", true }, { "Z:", false }, { "H:\\Music", false },
        { "1:", false }, { "HH:", false }, { "", false },
    };
    auto probe = machine();
    for (auto const& c : cases)
        EXPECT_EQ(is_external_drive(c.root, probe), c.external) << c.root;
}

TEST(Drives, OpticalDrivesTellAnEmptyTrayABlankDiscAndADisc)
{
    struct {
        char const* root;
        OpticalMedia state;
    } const cases[] = {
        { "C:", OpticalMedia::NotOptical },
        { "D:\\", OpticalMedia::NoDisc },
        { "E:", OpticalMedia::Blank },
        { "F:", OpticalMedia::Disc },
        { "G:", OpticalMedia::Disc },
        { "J:", OpticalMedia::Disc },
        { "N:", OpticalMedia::Blank },
        { "G:\\Photos", OpticalMedia::NotOptical },
        { "1:", OpticalMedia::NotOptical },
    };
    auto probe = machine();
    for (auto const& c : cases)
        EXPECT_EQ(optical_media_state(c.root, probe), c.state) << c.root;
    // Any path is asked as the system reads its drive.
    EXPECT_TRUE(is_optical_drive("G:\\Photos", probe));
    EXPECT_EQ(probe.asked.back(), "G:\\Photos");
    EXPECT_FALSE(is_optical_drive("C:\\", probe));
}

TEST(Drives, FormattingRefusesWhatIsNoDriveWithoutADialog)
{
    for (char const* path : { "", "1:\\", "\\\\server\\share", "\xC3\x84:" }) {
        auto const result = format_drive(path, nullptr);
        ASSERT_FALSE(result) << path;
        EXPECT_TRUE(std::holds_alternative<AppError::Unsupported>(result.error().which())) << path;
    }
}

TEST(Drives, TheRealSystemDriveIsFixedAndNotOptical)
{
    EXPECT_FALSE(is_external_drive("C:\\"));
    EXPECT_EQ(optical_media_state("C:"), OpticalMedia::NotOptical);
    EXPECT_FALSE(is_optical_drive("C:\\"));
}
