#include "platform/windows/devnotify.h"

#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>
#include <shlobj.h>

#include <map>

using namespace vumo;

namespace {

// Other test programs running at the same time make windows of the same class: only ours will do.
HWND own_window_of_class(wchar_t const* class_name)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, class_name, nullptr); window;
         window = FindWindowExW(nullptr, window, class_name, nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

// A drive table over fake drives: handles are numbers, every call is written down.
struct FakeDrives {
    std::map<char, vumo::DriveType> types;
    std::map<char, bool> opens; // missing: opens
    std::vector<std::string> calls;
    uintptr_t next_handle = 0x100;
    std::vector<std::string> released, reopened, forgotten;
    size_t watchers = 3;

    VolumeWatchSystem system()
    {
        return {
            .drive_type
            = [this](char letter) { return types.contains(letter) ? types[letter] : vumo::DriveType::NoRootDir; },
            .open = [this](char letter) -> std::optional<VolumeHandles> {
                calls.push_back(std::string("open ") + letter);
                if (opens.contains(letter) && !opens[letter])
                    return std::nullopt;
                auto* registration = reinterpret_cast<void*>(next_handle++);
                auto* root = reinterpret_cast<void*>(next_handle++);
                return VolumeHandles { registration, root };
            },
            .close_root
            = [this](void* h) { calls.push_back("close " + std::to_string(reinterpret_cast<uintptr_t>(h))); },
            .unregister
            = [this](void* h) { calls.push_back("unregister " + std::to_string(reinterpret_cast<uintptr_t>(h))); },
        };
    }
    VolumeWatchCalls registry()
    {
        return {
            .release =
                [this](std::string_view root) {
                    released.emplace_back(root);
                    return watchers;
                },
            .reopen =
                [this](std::string_view root) {
                    reopened.emplace_back(root);
                    return watchers;
                },
            .forget = [this](std::string_view root) { forgotten.emplace_back(root); },
        };
    }
};

std::vector<std::string> messages(test::LogCapture const& capture)
{
    std::vector<std::string> lines;
    for (auto const& r : capture.records())
        lines.push_back(r.message);
    return lines;
}

} // namespace

TEST(DeviceNotify, VolumeStateMachine)
{
    using enum VolumeState;
    using enum VolumeEvent;
    using enum VolumeAction;
    struct {
        VolumeState state;
        VolumeEvent event;
        VolumeState expect;
        std::vector<VolumeAction> actions;
    } const cases[] = {
        { Open, QueryRemove, Removing, { CloseWatchers, Notify } },
        { Locked, QueryRemove, Removing, { Notify } },
        { Dismounted, QueryRemove, Removing, { Notify } },
        { Removing, QueryRemove, Removing, {} },
        { Removing, QueryRemoveFailed, Open, { Reopen } },
        { Open, QueryRemoveFailed, Open, {} },
        { Open, Removed, Gone, { Forget } },
        { Removing, Removed, Gone, { Forget } },
        { Gone, Removed, Gone, {} },
        { Gone, Mount, Gone, {} },
        { Open, Lock, Locked, { CloseWatchers } },
        { Locked, LockFailed, Open, { Reopen } },
        { Locked, Unlock, Open, { Reopen } },
        { Open, Unlock, Open, {} },
        { Open, Dismount, Dismounted, { CloseWatchers, Notify } },
        { Locked, Dismount, Dismounted, { Notify } },
        { Dismounted, DismountFailed, Open, { Reopen } },
        { Dismounted, Mount, Open, { Reopen } },
        { Open, Mount, Open, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(volume_state_name(c.state)) + " " + std::string(volume_event_name(c.event)));
        auto const t = volume_transition(c.state, c.event);
        EXPECT_EQ(t.state, c.expect);
        EXPECT_EQ(std::vector<VolumeAction>(t.actions.begin(), t.actions.begin() + t.action_count), c.actions);
    }
}

TEST(DeviceNotify, CustomEventsByGuid)
{
    auto const guid_bytes = [](GUID const& g) {
        DeviceGuid bytes;
        memcpy(bytes.data(), &g, sizeof g);
        return bytes;
    };
    struct {
        GUID guid;
        std::optional<VolumeEvent> expect;
    } const cases[] = {
        { { 0x50708874, 0xC9AF, 0x11D1, { 0x8F, 0xEF, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } }, VolumeEvent::Lock },
        { { 0xAE2EED10, 0x0BA8, 0x11D2, { 0x8F, 0xFB, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } }, VolumeEvent::LockFailed },
        { { 0x9A8C3D68, 0xD0CB, 0x11D1, { 0x8F, 0xEF, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } }, VolumeEvent::Unlock },
        { { 0xD16A55E8, 0x1059, 0x11D2, { 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } }, VolumeEvent::Dismount },
        { { 0xE3C5B178, 0x105D, 0x11D2, { 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } },
            VolumeEvent::DismountFailed },
        { { 0xB5804878, 0x1A96, 0x11D2, { 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 } }, VolumeEvent::Mount },
        // The last byte differs.
        { { 0xB5804878, 0x1A96, 0x11D2, { 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x33 } }, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(volume_event_for_custom_guid(guid_bytes(c.guid)), c.expect);
}

TEST(DeviceNotify, SystemDriveLetter)
{
    EXPECT_EQ(system_drive_letter(std::nullopt), 'C');
    EXPECT_EQ(system_drive_letter(""), 'C');
    EXPECT_EQ(system_drive_letter("d:"), 'D');
    EXPECT_EQ(system_drive_letter("E:"), 'E');
}

TEST(DeviceNotify, WatchesOnlyQualifyingDrives)
{
    FakeDrives drives;
    drives.types
        = { { 'C', vumo::DriveType::Fixed }, { 'E', vumo::DriveType::Removable }, { 'F', vumo::DriveType::CdRom },
              { 'G', vumo::DriveType::Fixed }, { 'R', vumo::DriveType::RamDisk }, { 'Z', vumo::DriveType::Remote } };
    drives.opens['G'] = false;
    auto [sender, receiver] = channel<DeviceNotice>();
    VolumeWatchTable table(drives.system(), drives.registry(), sender, 'C');
    for (char letter : std::string("CEFGRZ"))
        table.watch_drive(letter);
    table.watch_drive('E');
    EXPECT_EQ(table.size(), 2u);
    EXPECT_TRUE(table.find('E'));
    EXPECT_TRUE(table.find('F'));
    EXPECT_EQ(drives.calls, (std::vector<std::string> { "open E", "open F", "open G" }));
}

TEST(DeviceNotify, SafeRemovalClosesEverythingAndForgetsTheDrive)
{
    FakeDrives drives;
    drives.types = { { 'E', vumo::DriveType::Removable } };
    auto [sender, receiver] = channel<DeviceNotice>();
    VolumeWatchTable table(drives.system(), drives.registry(), sender, 'C');
    table.watch_drive('E');
    auto* const registration = table.find('E')->handles.registration;
    EXPECT_EQ(table.letter_of_registration(registration), 'E');
    EXPECT_EQ(table.letter_of_registration(reinterpret_cast<void*>(0x999)), std::nullopt);
    drives.calls.clear();

    test::LogCapture capture("info");
    table.on_volume_event('E', VolumeEvent::QueryRemove);
    EXPECT_EQ(table.find('E')->state, VolumeState::Removing);
    EXPECT_EQ(table.find('E')->handles.root, nullptr);
    EXPECT_EQ(drives.calls, (std::vector<std::string> { "close 257" }));
    EXPECT_EQ(drives.released, (std::vector<std::string> { "E:\\" }));
    EXPECT_EQ(receiver.try_recv(), DeviceNotice(DriveLeaving { "E:\\" }));

    // Asked again while removing: nothing happens, but the line is written.
    table.on_volume_event('E', VolumeEvent::QueryRemove);
    EXPECT_FALSE(receiver.try_recv());

    table.on_volume_event('E', VolumeEvent::Removed);
    EXPECT_EQ(table.find('E'), nullptr);
    EXPECT_EQ(drives.calls, (std::vector<std::string> { "close 257", "unregister 256" }));
    EXPECT_EQ(drives.forgotten, (std::vector<std::string> { "E:\\" }));
    // Events of a drive no longer watched are not even logged.
    table.on_volume_event('E', VolumeEvent::Mount);

    EXPECT_EQ(messages(capture),
        (std::vector<std::string> { "E: QueryRemove -> Removing", "E: closed 3 watchers", "E: QueryRemove -> Removing",
            "E: Removed -> Gone" }));
}

TEST(DeviceNotify, FailedRemovalReopensWithAFreshHandle)
{
    FakeDrives drives;
    drives.types = { { 'E', vumo::DriveType::Removable } };
    auto [sender, receiver] = channel<DeviceNotice>();
    VolumeWatchTable table(drives.system(), drives.registry(), sender, 'C');
    table.watch_drive('E');
    table.on_volume_event('E', VolumeEvent::QueryRemove);
    drives.calls.clear();

    test::LogCapture capture("info");
    table.on_volume_event('E', VolumeEvent::QueryRemoveFailed);
    auto const* watch = table.find('E');
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->state, VolumeState::Open);
    EXPECT_EQ(watch->handles.registration, reinterpret_cast<void*>(0x102));
    EXPECT_EQ(watch->handles.root, reinterpret_cast<void*>(0x103));
    EXPECT_EQ(drives.calls, (std::vector<std::string> { "unregister 256", "open E" }));
    EXPECT_EQ(drives.reopened, (std::vector<std::string> { "E:\\" }));
    EXPECT_EQ(
        messages(capture), (std::vector<std::string> { "E: QueryRemoveFailed -> Open", "E: reopened 3 watchers" }));

    // A lock that ends while the root cannot be opened again drops the drive.
    table.on_volume_event('E', VolumeEvent::Lock);
    drives.opens['E'] = false;
    table.on_volume_event('E', VolumeEvent::Unlock);
    EXPECT_EQ(table.find('E'), nullptr);
}

TEST(DeviceNotify, ThreadTurnsBroadcastsIntoNotices)
{
    auto [sender, receiver] = channel<DeviceNotice>();
    test::LogCapture capture("info");
    auto thread = VUMO_MUST(Thread::spawn("device-notify", [notices = sender](std::stop_token) mutable {
        device_notify_thread({ std::move(notices), {} });
    }));
    sender.close();
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        Sleep(25);
        window = own_window_of_class(device_notify_window_class);
    }
    ASSERT_TRUE(window);
    // Wait for the message loop: the table's first log line comes just before it.
    for (int i = 0; i < 200 && capture.starting_with("watching ").empty(); ++i)
        Sleep(25);
    ASSERT_EQ(capture.starting_with("watching ").size(), 1u);

    DEV_BROADCAST_VOLUME volume {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('Q' - 'A');
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(receiver.recv_for(std::chrono::seconds(5)), DeviceNotice(DrivesChanged {}));
    // Any other volume broadcast says nothing.
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, reinterpret_cast<LPARAM>(&volume));

    DEV_BROADCAST_DEVICEINTERFACE_W device {};
    device.dbcc_size = sizeof device;
    device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&device));
    EXPECT_EQ(receiver.recv_for(std::chrono::seconds(5)), DeviceNotice(PortableDevicesChanged {}));
    EXPECT_EQ(SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0), TRUE);

    // The shell's rename notice, as Explorer would send it.
    test::TempDir dir;
    std::string const from = dir.join("before");
    std::string const to = dir.join("after");
    ASSERT_TRUE(CreateDirectoryW(to_wide_nul(to).c_str(), nullptr));
    SHChangeNotify(SHCNE_RENAMEFOLDER, SHCNF_PATHW | SHCNF_FLUSH, to_wide_nul(from).c_str(), to_wide_nul(to).c_str());
    auto const renamed = receiver.recv_for(std::chrono::seconds(5));
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(std::holds_alternative<FolderRenamed>(*renamed));
    EXPECT_TRUE(CompareStringOrdinal(
                    to_wide_nul(std::get<FolderRenamed>(*renamed).to).c_str(), -1, to_wide_nul(to).c_str(), -1, TRUE)
        == CSTR_EQUAL)
        << std::get<FolderRenamed>(*renamed).to;

    DWORD const thread_id = GetWindowThreadProcessId(window, nullptr);
    ASSERT_TRUE(PostThreadMessageW(thread_id, WM_QUIT, 0, 0));
    thread.join();
}
