#pragma once

// What kind of drive a drive root stands for, whether an optical drive holds a disc, and the
// system's format dialog. The probes answer the negative value on any Windows failure and never
// log; they may block their thread on a slow device (the media check waits for the drive). The
// rules run over a DriveProbe, so that drive kinds this machine lacks can be given by a test.

#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vumo::app {

class AppError;

// GetDriveTypeW's answers.
enum class DriveType : uint8_t {
    Unknown = 0,
    NoRoot = 1,
    Removable = 2,
    Fixed = 3,
    Remote = 4,
    CdRom = 5,
    RamDisk = 6,
};

enum class OpticalMedia : uint8_t {
    NotOptical = 0, // also what is no drive root
    NoDisc = 1,
    Blank = 2, // a disc with neither tracks nor a readable volume
    Disc = 3, // also when the drive cannot be opened to ask
};

struct TrackRange {
    uint8_t first = 0;
    uint8_t last = 0;
};

// A drive's device opened for queries.
class DriveDevice {
public:
    virtual ~DriveDevice() = default;
    // STORAGE_BUS_TYPE of the device's descriptor; none when the query fails or answers short.
    virtual std::optional<uint32_t> bus_type() = 0;
    // Whether the drive holds a medium.
    virtual bool media_present() = 0;
    // The first and last track of the disc's table of contents; none when it cannot be read.
    virtual std::optional<TrackRange> tracks() = 0;
};

class DriveProbe {
public:
    virtual ~DriveProbe() = default;
    virtual DriveType drive_type(std::string_view path) = 0;
    // "\\.\X:" opened with no access rights; none when it cannot be.
    virtual std::unique_ptr<DriveDevice> open_device(char letter) = 0;
    // Whether the volume at the root answers GetVolumeInformationW.
    virtual bool volume_readable(std::string_view root) = 0;
};
DriveProbe& windows_drive_probe();

// A drive root is one letter and ":" or ":\". A removable or optical drive, and a fixed disk on
// an external bus (IEEE 1394, USB, SD or MMC), is external.
bool is_external_drive(std::string_view root, DriveProbe& probe = windows_drive_probe());
// Of any path, as the system reads its drive.
bool is_optical_drive(std::string_view path, DriveProbe& probe = windows_drive_probe());
OpticalMedia optical_media_state(std::string_view root, DriveProbe& probe = windows_drive_probe());

// The system's format dialog for the drive, modal inside this call; `owner` may be null. A path
// that does not begin with a letter is refused as unsupported without asking Windows; closing the
// dialog is no failure.
Result<void, AppError> format_drive(std::string_view path, void* owner);
// Ejects the drive through the shell; the eject error names the drive and the reason.
Result<void, AppError> eject(std::string_view path);

} // namespace vumo::app
