#include "app/platform/drives.h"

#include "app/app_error.h"
#include "app/i18n/translate.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/cloud.h"

#include <windows.h>

#include <shlobj.h>
#include <winioctl.h>

namespace vumo::app {

namespace {

class WindowsDriveDevice final : public DriveDevice {
public:
    explicit WindowsDriveDevice(UniqueFile device)
        : m_device(std::move(device))
    {
    }

    std::optional<uint32_t> bus_type() override
    {
        struct {
            DWORD property_id;
            DWORD query_type;
            BYTE additional[4];
        } query { 0, 0, {} }; // StorageDeviceProperty, PropertyStandardQuery
        static_assert(sizeof query == 12);
        alignas(8) BYTE buffer[1024] {};
        DWORD returned = 0;
        if (!DeviceIoControl(m_device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer,
                sizeof buffer, &returned, nullptr))
            return std::nullopt;
        // The descriptor's bus type is the 32-bit field at byte 28; a short answer has none.
        if (returned < 39)
            return std::nullopt;
        return reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR const*>(buffer)->BusType;
    }

    // The handle has no access rights, which the older check that wants read access refuses: it
    // would report every drive empty.
    bool media_present() override
    {
        DWORD returned = 0;
        return DeviceIoControl(
            m_device.get(), IOCTL_STORAGE_CHECK_VERIFY2, nullptr, 0, nullptr, 0, &returned, nullptr);
    }

    std::optional<TrackRange> tracks() override
    {
        // The table of contents: a 2-byte length, the first and the last track, then the tracks.
        BYTE toc[804] {};
        DWORD returned = 0;
        constexpr DWORD ioctl_cdrom_read_toc = 0x24000;
        if (!DeviceIoControl(m_device.get(), ioctl_cdrom_read_toc, nullptr, 0, toc, sizeof toc, &returned, nullptr)
            || returned <= 3)
            return std::nullopt;
        return TrackRange { toc[2], toc[3] };
    }

private:
    UniqueFile m_device;
};

class WindowsDriveProbe final : public DriveProbe {
public:
    DriveType drive_type(std::string_view path) override
    {
        UINT const type = GetDriveTypeW(to_wide_nul(path).c_str());
        return type <= 6 ? DriveType(type) : DriveType::Unknown;
    }
    std::unique_ptr<DriveDevice> open_device(char letter) override
    {
        auto device = open_device_for_query(std::string("\\\\.\\") + letter + ":");
        if (!device)
            return nullptr;
        return std::make_unique<WindowsDriveDevice>(std::move(*device));
    }
    bool volume_readable(std::string_view root) override
    {
        return GetVolumeInformationW(to_wide_nul(root).c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
    }
};

} // namespace

DriveProbe& windows_drive_probe()
{
    static WindowsDriveProbe probe;
    return probe;
}

Result<void, AppError> format_drive(std::string_view path, void* owner)
{
    std::string const text = to_valid_utf8(path);
    char letter = text.empty() ? '\0' : text.front();
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z')
        return AppError(AppError::Unsupported {});
    DWORD const result = SHFormatDrive(static_cast<HWND>(owner), UINT(letter - 'A'), SHFMT_ID_DEFAULT, 0);
    if (result == DWORD(SHFMT_NOFORMAT))
        return AppError(AppError::Text { translate_or_key("error.format_unsupported") });
    if (result == DWORD(SHFMT_ERROR))
        return AppError(AppError::Text { translate_or_key("error.format_failed") });
    return {};
}

Result<void, AppError> eject(std::string_view path)
{
    if (auto ejected = eject_with_shell_verb(path); !ejected)
        return AppError(AppError::Eject { EjectFailure { EjectFailure::Kind::Other, ejected.error().to_string() } });
    return {};
}

} // namespace vumo::app
