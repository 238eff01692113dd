#include "platform/windows/devnotify.h"

#include "platform/log.h"

namespace vumo {

namespace {
constexpr char const* log_target = "vumo_platform::windows::devnotify";

std::string root_of(char letter) { return std::string { letter, ':', '\\' }; }
} // namespace

std::string_view volume_event_name(VolumeEvent event)
{
    static constexpr std::string_view names[] = { "QueryRemove", "QueryRemoveFailed", "Removed", "Lock", "LockFailed",
        "Unlock", "Dismount", "DismountFailed", "Mount" };
    return names[static_cast<size_t>(event)];
}

std::string_view volume_state_name(VolumeState state)
{
    static constexpr std::string_view names[] = { "Open", "Locked", "Removing", "Dismounted", "Gone" };
    return names[static_cast<size_t>(state)];
}

VolumeTransition volume_transition(VolumeState state, VolumeEvent event)
{
    using enum VolumeState;
    using enum VolumeEvent;
    using enum VolumeAction;
    auto const to = [](VolumeState next, std::initializer_list<VolumeAction> actions) {
        VolumeTransition t { next };
        for (auto action : actions)
            t.actions[t.action_count++] = action;
        return t;
    };
    if (state == Gone)
        return to(Gone, {});
    switch (event) {
    case QueryRemove:
        if (state == Open)
            return to(Removing, { CloseWatchers, Notify });
        if (state == Locked || state == Dismounted)
            return to(Removing, { Notify });
        break;
    case QueryRemoveFailed:
        if (state == Removing)
            return to(Open, { Reopen });
        break;
    case Removed:
        return to(Gone, { Forget });
    case Lock:
        if (state == Open)
            return to(Locked, { CloseWatchers });
        break;
    case LockFailed:
    case Unlock:
        if (state == Locked)
            return to(Open, { Reopen });
        break;
    case Dismount:
        if (state == Open)
            return to(Dismounted, { CloseWatchers, Notify });
        if (state == Locked)
            return to(Dismounted, { Notify });
        break;
    case DismountFailed:
    case Mount:
        if (state == Dismounted)
            return to(Open, { Reopen });
        break;
    }
    return to(state, {});
}

std::optional<VolumeEvent> volume_event_for_custom_guid(DeviceGuid const& guid)
{
    // The volume GUIDs of the I/O manager's custom events, in memory order.
    static constexpr struct {
        DeviceGuid guid;
        VolumeEvent event;
    } known[] = {
        { { 0x74, 0x88, 0x70, 0x50, 0xAF, 0xC9, 0xD1, 0x11, 0x8F, 0xEF, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::Lock },
        { { 0x10, 0xED, 0x2E, 0xAE, 0xA8, 0x0B, 0xD2, 0x11, 0x8F, 0xFB, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::LockFailed },
        { { 0x68, 0x3D, 0x8C, 0x9A, 0xCB, 0xD0, 0xD1, 0x11, 0x8F, 0xEF, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::Unlock },
        { { 0xE8, 0x55, 0x6A, 0xD1, 0x59, 0x10, 0xD2, 0x11, 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::Dismount },
        { { 0x78, 0xB1, 0xC5, 0xE3, 0x5D, 0x10, 0xD2, 0x11, 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::DismountFailed },
        { { 0x78, 0x48, 0x80, 0xB5, 0x96, 0x1A, 0xD2, 0x11, 0x8F, 0xFD, 0x00, 0xA0, 0xC9, 0xA0, 0x6D, 0x32 },
            VolumeEvent::Mount },
    };
    for (auto const& k : known) {
        if (k.guid == guid)
            return k.event;
    }
    return std::nullopt;
}

char system_drive_letter(std::optional<std::string_view> system_drive)
{
    if (!system_drive || system_drive->empty())
        return 'C';
    char const c = system_drive->front();
    // Only a letter can name a drive; anything else keeps the usual one.
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return c;
    return 'C';
}

VolumeWatchTable::VolumeWatchTable(
    VolumeWatchSystem system, VolumeWatchCalls registry, Sender<DeviceNotice> notices, char system_drive)
    : m_system(std::move(system))
    , m_registry(std::move(registry))
    , m_notices(std::move(notices))
    , m_system_drive(system_drive)
{
}

VolumeWatchTable::~VolumeWatchTable()
{
    for (auto& [letter, watch] : m_watches)
        release(watch.handles);
}

void VolumeWatchTable::release(VolumeHandles& handles)
{
    if (auto* registration = std::exchange(handles.registration, nullptr))
        m_system.unregister(registration);
    if (auto* root = std::exchange(handles.root, nullptr))
        m_system.close_root(root);
}

VolumeWatch const* VolumeWatchTable::find(char letter) const
{
    auto const it = m_watches.find(letter);
    return it == m_watches.end() ? nullptr : &it->second;
}

std::optional<char> VolumeWatchTable::letter_of_registration(void* registration) const
{
    for (auto const& [letter, watch] : m_watches) {
        if (watch.handles.registration && watch.handles.registration == registration)
            return letter;
    }
    return std::nullopt;
}

void VolumeWatchTable::watch_drive(char letter)
{
    if (m_watches.contains(letter) || letter == m_system_drive)
        return;
    auto const type = m_system.drive_type(letter);
    if (type != DriveType::Removable && type != DriveType::Fixed && type != DriveType::CdRom)
        return;
    auto const handles = m_system.open(letter);
    if (!handles)
        return;
    m_watches.emplace(letter, VolumeWatch { letter, *handles, VolumeState::Open });
}

void VolumeWatchTable::on_volume_event(char letter, VolumeEvent event)
{
    auto it = m_watches.find(letter);
    if (it == m_watches.end())
        return;
    VolumeTransition const t = volume_transition(it->second.state, event);
    it->second.state = t.state;
    VUMO_LOG_INFO(log_target, "{}: {} -> {}", letter, volume_event_name(event), volume_state_name(t.state));
    std::string const root = root_of(letter);
    bool reopen = false;
    bool forget = false;
    for (size_t i = 0; i < t.action_count; ++i) {
        switch (t.actions[i]) {
        case VolumeAction::CloseWatchers: {
            if (auto* handle = std::exchange(it->second.handles.root, nullptr))
                m_system.close_root(handle);
            size_t const closed = m_registry.release ? m_registry.release(root) : 0;
            VUMO_LOG_INFO(log_target, "{}: closed {} watchers", letter, closed);
            break;
        }
        case VolumeAction::Notify:
            m_notices.send(DriveLeaving { root });
            break;
        case VolumeAction::Reopen: {
            if (auto* registration = std::exchange(it->second.handles.registration, nullptr))
                m_system.unregister(registration);
            size_t const reopened = m_registry.reopen ? m_registry.reopen(root) : 0;
            VUMO_LOG_INFO(log_target, "{}: reopened {} watchers", letter, reopened);
            reopen = true;
            break;
        }
        case VolumeAction::Forget:
            forget = true;
            break;
        }
    }
    if (reopen) {
        auto fresh = m_system.open(letter);
        it = m_watches.find(letter);
        if (fresh && it != m_watches.end()) {
            release(it->second.handles);
            it->second.handles = *fresh;
        } else if (fresh) {
            release(*fresh);
        } else if (it != m_watches.end()) {
            release(it->second.handles);
            m_watches.erase(it);
        }
    }
    if (forget) {
        it = m_watches.find(letter);
        if (it != m_watches.end()) {
            release(it->second.handles);
            m_watches.erase(it);
        }
        if (m_registry.forget)
            m_registry.forget(root);
    }
}

} // namespace vumo
