#include "app/platform/drives.h"

#include "platform/windows/cloud.h"

namespace vumo::app {

namespace {

// IEEE 1394 (4), USB (7), SD (12) and MMC (13) among the bus types 0 to 13.
constexpr uint32_t external_buses = 0x3090;
constexpr uint32_t last_known_bus = 13;

} // namespace

bool is_external_drive(std::string_view root, DriveProbe& probe)
{
    auto const letter = parse_drive_letter(root);
    if (!letter)
        return false;
    std::string const drive_root = std::string(1, *letter) + ":\\";
    switch (probe.drive_type(drive_root)) {
    case DriveType::Removable:
    case DriveType::CdRom:
        return true;
    case DriveType::Fixed:
        break;
    case DriveType::Unknown:
    case DriveType::NoRoot:
    case DriveType::Remote:
    case DriveType::RamDisk:
        return false;
    }
    auto const device = probe.open_device(*letter);
    if (!device)
        return false;
    auto const bus = device->bus_type();
    return bus && *bus <= last_known_bus && (external_buses >> *bus) & 1;
}

bool is_optical_drive(std::string_view path, DriveProbe& probe) { return probe.drive_type(path) == DriveType::CdRom; }

OpticalMedia optical_media_state(std::string_view root, DriveProbe& probe)
{
    auto const letter = parse_drive_letter(root);
    if (!letter)
        return OpticalMedia::NotOptical;
    std::string const drive_root = std::string(1, *letter) + ":\\";
    if (probe.drive_type(drive_root) != DriveType::CdRom)
        return OpticalMedia::NotOptical;
    auto const device = probe.open_device(*letter);
    if (!device)
        return OpticalMedia::Disc;
    if (!device->media_present())
        return OpticalMedia::NoDisc;
    if (auto const tracks = device->tracks(); tracks && tracks->first != 0 && tracks->last >= tracks->first)
        return OpticalMedia::Disc;
    return probe.volume_readable(drive_root) ? OpticalMedia::Disc : OpticalMedia::Blank;
}

} // namespace vumo::app
