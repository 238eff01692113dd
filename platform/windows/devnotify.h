#pragma once

// The "device-notify" thread: a hidden window that hears Windows' device broadcasts and the
// shell's folder renames and turns them into notices for the application. For every removable,
// fixed or optical drive but the system drive it holds the drive's root open, registered for
// handle notices, and runs a small state machine: when Windows asks to remove, lock or dismount
// the volume, the root handle and every folder watch on the volume are closed so that the program
// never blocks it; when the operation fails or ends, they are opened again.
//
// Only the thread touches its table of drives; the window procedure runs on it.

#include "platform/channel.h"
#include "platform/windows/system_facts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace vumo {

struct DriveLeaving {
    std::string root; // "E:\"
    friend bool operator==(DriveLeaving const&, DriveLeaving const&) = default;
};
struct DrivesChanged {
    friend bool operator==(DrivesChanged const&, DrivesChanged const&) = default;
};
struct PortableDevicesChanged {
    friend bool operator==(PortableDevicesChanged const&, PortableDevicesChanged const&) = default;
};
struct FolderRenamed {
    std::string from;
    std::string to;
    friend bool operator==(FolderRenamed const&, FolderRenamed const&) = default;
};
using DeviceNotice = std::variant<DriveLeaving, DrivesChanged, PortableDevicesChanged, FolderRenamed>;

enum class VolumeEvent : uint8_t {
    QueryRemove,
    QueryRemoveFailed,
    Removed,
    Lock,
    LockFailed,
    Unlock,
    Dismount,
    DismountFailed,
    Mount,
};
enum class VolumeState : uint8_t {
    Open,
    Locked,
    Removing,
    Dismounted,
    Gone,
};
std::string_view volume_event_name(VolumeEvent);
std::string_view volume_state_name(VolumeState);

enum class VolumeAction : uint8_t {
    CloseWatchers,
    Notify,
    Reopen,
    Forget,
};
struct VolumeTransition {
    VolumeState state;
    std::array<VolumeAction, 2> actions {};
    size_t action_count = 0;
};
// The state machine of one drive; a pair it does not list keeps the state and does nothing.
VolumeTransition volume_transition(VolumeState state, VolumeEvent event);

// A GUID as it lies in memory.
using DeviceGuid = std::array<uint8_t, 16>;
// The volume event of a custom device event, by its GUID; none for any other GUID.
std::optional<VolumeEvent> volume_event_for_custom_guid(DeviceGuid const& guid);

// The system drive's letter: the first character of SystemDrive, "C" when that is unset or empty.
char system_drive_letter(std::optional<std::string_view> system_drive);

// What the thread asks of the folder-watch registry, each with the drive's root.
struct VolumeWatchCalls {
    std::function<size_t(std::string_view root)> release; // close every watch on the volume
    std::function<size_t(std::string_view root)> reopen; // open them again
    std::function<void(std::string_view root)> forget; // the volume is gone for good
};

// The open root handle and its notice registration of one drive, as raw values.
struct VolumeHandles {
    void* registration = nullptr;
    void* root = nullptr;
};

struct VolumeWatch {
    char letter;
    VolumeHandles handles;
    VolumeState state = VolumeState::Open;
};

// How the table reaches Windows; the thread gives the real calls, tests their own.
struct VolumeWatchSystem {
    std::function<DriveType(char letter)> drive_type;
    std::function<std::optional<VolumeHandles>(char letter)> open; // opens and registers the root
    std::function<void(void* root)> close_root;
    std::function<void(void* registration)> unregister;
};

class VolumeWatchTable {
public:
    VolumeWatchTable(
        VolumeWatchSystem system, VolumeWatchCalls registry, Sender<DeviceNotice> notices, char system_drive);
    ~VolumeWatchTable();
    VolumeWatchTable(VolumeWatchTable const&) = delete;
    VolumeWatchTable& operator=(VolumeWatchTable const&) = delete;

    // Starts watching a drive that qualifies: not yet watched, not the system drive, removable,
    // fixed or optical, and its root opens.
    void watch_drive(char letter);
    void on_volume_event(char letter, VolumeEvent event);
    std::optional<char> letter_of_registration(void* registration) const;

    size_t size() const { return m_watches.size(); }
    VolumeWatch const* find(char letter) const;
    void send(DeviceNotice notice) const { m_notices.send(std::move(notice)); }

private:
    void release(VolumeHandles& handles);

    VolumeWatchSystem m_system;
    VolumeWatchCalls m_registry;
    Sender<DeviceNotice> m_notices;
    char m_system_drive;
    std::unordered_map<char, VolumeWatch> m_watches;
};

struct DeviceNotifyContext {
    Sender<DeviceNotice> notices;
    VolumeWatchCalls registry;
};

// The body of the "device-notify" thread. Its message loop runs until WM_QUIT reaches the thread;
// the application never sends one, tests do.
void device_notify_thread(DeviceNotifyContext context);

inline constexpr wchar_t device_notify_window_class[] = L"VumoDeviceNotify";

} // namespace vumo
