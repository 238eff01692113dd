#include "app/platform/places.h"

#include "app/i18n/translate.h"
#include "app/platform/shell_lookups.h"
#include "app/settings/legacy_tools.h"
#include "core/folder_handler/registry_access.h"
#include "core/fs/folder_items.h"
#include "core/fs/local_paths.h"
#include "core/fs/windows_file_system.h"
#include "core/net/network_drives.h"
#include "fileops/recycle_settings.h"
#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/net.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <span>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::platform::windows";

class WindowsDriveFacts final : public DriveFacts {
public:
    uint32_t drive_mask() const override { return GetLogicalDrives(); }
    DriveType type(std::string_view root) const override { return drive_type(root); }
    std::optional<std::string> dos_device(char letter) const override
    {
        wchar_t const name[] = { wchar_t(letter), L':', 0 };
        wchar_t target[512] {};
        if (!QueryDosDeviceW(name, target, 512))
            return std::nullopt;
        return to_wtf8(std::wstring_view(target));
    }
    std::optional<std::string> volume_label(std::string_view root) const override { return app::volume_label(root); }
    std::optional<DriveSpace> free_space(std::string_view root) const override { return app::free_space(root); }
    std::optional<std::string> mapped_label(char letter) const override
    {
        return core::mapped_drive_label(windows_net_api(), letter);
    }
};

struct KnownFolderRow {
    KnownFolderKind kind;
    KNOWNFOLDERID const* id;
    std::string_view key;
};

void add_known_folders(std::vector<PlaceEntry>& places)
{
    KnownFolderRow const rows[] = {
        { KnownFolderKind::Profile, &FOLDERID_Profile, text_key("place.profile") },
        { KnownFolderKind::Desktop, &FOLDERID_Desktop, text_key("place.desktop") },
        { KnownFolderKind::Downloads, &FOLDERID_Downloads, text_key("place.downloads") },
        { KnownFolderKind::Documents, &FOLDERID_Documents, text_key("place.documents") },
        { KnownFolderKind::Pictures, &FOLDERID_Pictures, text_key("place.pictures") },
        { KnownFolderKind::Music, &FOLDERID_Music, text_key("place.music") },
        { KnownFolderKind::Videos, &FOLDERID_Videos, text_key("place.videos") },
    };
    for (auto const& row : rows) {
        auto path = known_folder_path(row.id);
        if (!path)
            continue;
        std::string name
            = row.kind == KnownFolderKind::Profile ? profile_place_name(*path) : translate_or_key(row.key);
        places.push_back({ .kind = PlaceEntry::Kind::KnownFolder,
            .name = std::move(name),
            .path = std::move(*path),
            .known = row.kind });
    }
}

std::optional<std::string> expanded(std::string const& text)
{
    std::wstring const wide = to_wide_nul(text);
    wchar_t buffer[1024];
    DWORD const length = ExpandEnvironmentStringsW(wide.c_str(), buffer, 1024);
    if (length == 0 || length > 1024)
        return text;
    return to_wtf8(std::wstring_view(buffer, length - 1));
}

std::vector<PinnedFolder> pinned_folders()
{
    constexpr std::string_view namespace_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";
    auto const& probe = system_legacy_tool_probe();
    std::vector<PinnedFolder> pinned;
    for (HKEY const root : { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE }) {
        for (auto const& id : list_registry_subkeys(root, namespace_key)) {
            std::string const class_key = "Software\\Classes\\CLSID\\" + id;
            std::optional<RegistryRoot> found;
            for (auto const hive : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine }) {
                HKEY key = nullptr;
                if (RegOpenKeyExW(hive == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                        to_wide_nul(class_key).c_str(), 0, KEY_READ, &key)
                    == ERROR_SUCCESS) {
                    UniqueRegistryKey const owned(key);
                    found = hive;
                    break;
                }
            }
            if (!found)
                continue;
            auto const core_root
                = *found == RegistryRoot::CurrentUser ? core::RegistryRoot::CurrentUser : core::RegistryRoot::LocalMachine;
            if (fileops::read_registry_dword(core_root, class_key, "System.IsPinnedToNameSpaceTree") != 1u)
                continue;
            std::string const bag = class_key + "\\Instance\\InitPropertyBag";
            std::optional<std::string> target;
            if (auto const folder = probe.registry_string(*found, bag, "TargetFolderPath")) {
                target = expanded(*folder);
            } else if (auto const known = probe.registry_string(*found, bag, "TargetKnownFolder")) {
                auto const id_text = known_folder_id_text(*known);
                KNOWNFOLDERID folder_id;
                if (id_text && SUCCEEDED(IIDFromString(to_wide_nul(*id_text).c_str(), &folder_id)))
                    target = known_folder_path(&folder_id);
            }
            if (!target)
                continue;
            std::string name = probe.registry_string(*found, class_key, "").value_or(to_valid_utf8(core::last_component(*target)));
            pinned.push_back({ std::move(name), std::move(*target) });
        }
    }
    return pinned;
}

Locked<std::string>& last_cloud_summary()
{
    static auto* const summary = new Locked<std::string>();
    return *summary;
}

void add_cloud_folders(std::vector<PlaceEntry>& places)
{
    // The system's list of sync roots needs the Windows runtime's storage provider class; until it
    // is read here the list is empty, and every pinned folder's provider counts as pinning nothing.
    std::vector<SyncRoot> const roots;
    auto const pinned = pinned_folders();
    auto shown = cloud_places(roots, pinned);
    std::string summary = cloud_summary(roots, pinned, shown);
    bool const changed = last_cloud_summary().with_locked([&](std::string& last) {
        if (last == summary)
            return false;
        last = summary;
        return true;
    });
    if (changed)
        VUMO_LOG_INFO(log_target, "{}", summary);
    for (auto& place : shown)
        places.push_back(std::move(place));
}

std::atomic<uint32_t> g_without_disk { 0 };

void add_drives(std::vector<PlaceEntry>& places)
{
    static auto const facts = windows_drive_facts();
    auto listed = list_drive_places(facts, std::chrono::milliseconds(500));
    uint32_t const before = g_without_disk.exchange(listed.without_disk);
    if (listed.without_disk != 0 && listed.without_disk != before)
        VUMO_LOG_INFO(log_target, "{}", drives_without_disk_line(listed.without_disk));
    for (auto& drive : listed.drives)
        places.push_back(std::move(drive));
}

void add_network_places(std::vector<PlaceEntry>& places)
{
    auto const folder = known_folder_path(&FOLDERID_NetHood);
    if (!folder)
        return;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(
        to_wide_nul(*folder + "\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find)
        return;
    std::vector<PlaceEntry> run;
    do {
        std::wstring_view const name = data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..")
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (data.dwReserved0 & 0x20000000))
            continue;
        std::string const entry = *folder + "\\" + to_wtf8(name);
        auto const ini = core::local_file_system()->read_head(entry + "\\desktop.ini", 65536);
        if (!ini || !core::is_folder_shortcut_ini(*ini))
            continue;
        auto const target = resolve_shortcut(entry + "\\target.lnk");
        if (!target || target->path.empty())
            continue;
        run.push_back({ .kind = PlaceEntry::Kind::Drive, .name = to_valid_utf8(to_wtf8(name)), .path = target->path, .network = true });
    } while (FindNextFileW(find.get(), &data));
    sort_places_by_name(run);
    for (auto& place : run)
        places.push_back(std::move(place));
}

void add_wsl_distributions(std::vector<PlaceEntry>& places)
{
    constexpr std::string_view lxss = "Software\\Microsoft\\Windows\\CurrentVersion\\Lxss";
    auto const& probe = system_legacy_tool_probe();
    for (auto const& subkey : list_registry_subkeys(HKEY_CURRENT_USER, lxss)) {
        std::string const key = std::string(lxss) + "\\" + subkey;
        auto const name = probe.registry_string(RegistryRoot::CurrentUser, key, "DistributionName");
        if (auto place = wsl_place(fileops::read_registry_dword(core::RegistryRoot::CurrentUser, key, "State"), name))
            places.push_back(std::move(*place));
    }
}

} // namespace

std::shared_ptr<DriveFacts const> windows_drive_facts() { return std::make_shared<WindowsDriveFacts>(); }

std::vector<PlaceEntry> list_places()
{
    std::vector<PlaceEntry> places;
    add_known_folders(places);
    add_cloud_folders(places);
    add_drives(places);
    add_network_places(places);
    add_wsl_distributions(places);
    return places;
}

} // namespace vumo::app
