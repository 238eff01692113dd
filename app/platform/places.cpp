#include "app/platform/places.h"

#include "app/i18n/translate.h"
#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "core/model/lower_case.h"
#include "platform/channel.h"
#include "platform/os_error.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>

namespace vumo::app {

void sort_places_by_name(std::vector<PlaceEntry>& places)
{
    std::vector<std::pair<std::string, PlaceEntry>> keyed;
    keyed.reserve(places.size());
    for (auto& place : places)
        keyed.emplace_back(core::to_lower(place.name), std::move(place));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = std::move(keyed[i].second);
}

namespace {

// Whether `inner`'s key lies at or inside `outer`'s, on a component boundary.
bool key_within(std::string_view outer, std::string_view inner)
{
    if (!inner.starts_with(outer))
        return false;
    if (inner.size() == outer.size())
        return true;
    char const separator = core::split_remote_scheme(outer) ? '/' : '\\';
    return outer.ends_with(separator) || inner[outer.size()] == separator;
}

void append_list(std::string& out, std::vector<std::string> const& items)
{
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        append_debug_quoted(out, items[i]);
    }
    out += ']';
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string drive_text(std::string_view key) { return translate_or_key(key); }

} // namespace

std::string profile_place_name(std::string_view profile_path)
{
    std::string const last(core::last_component(profile_path));
    if (trim_unicode_whitespace(last).empty())
        return translate_or_key(text_key("place.profile"));
    return last;
}

std::vector<PlaceEntry> cloud_places(std::vector<SyncRoot> const& roots, std::vector<PinnedFolder> const& pinned)
{
    std::vector<std::string> pinned_keys;
    for (auto const& folder : pinned)
        pinned_keys.push_back(core::location_lookup_key(folder.path));
    std::vector<std::optional<size_t>> found;
    std::vector<std::string> pinned_providers;
    for (auto const& root : roots) {
        std::string const key = core::location_lookup_key(root.path);
        auto const at = std::ranges::find_if(pinned_keys, [&](auto const& pinned_key) { return key_within(pinned_key, key); });
        found.push_back(at == pinned_keys.end() ? std::nullopt : std::optional(size_t(at - pinned_keys.begin())));
        if (found.back())
            pinned_providers.push_back(root.provider);
    }
    std::vector<PlaceEntry> shown;
    std::vector<bool> used(pinned.size());
    for (size_t i = 0; i < roots.size(); ++i) {
        auto const& root = roots[i];
        if (auto const j = found[i]) {
            if (used[*j])
                continue;
            used[*j] = true;
            bool const same = core::location_lookup_key(root.path) == pinned_keys[*j];
            shown.push_back({ .kind = PlaceEntry::Kind::Cloud,
                .name = same ? root.name : pinned[*j].name,
                .path = same ? root.path : pinned[*j].path });
        } else if (std::ranges::find(pinned_providers, root.provider) == pinned_providers.end()) {
            shown.push_back({ .kind = PlaceEntry::Kind::Cloud, .name = root.name, .path = root.path });
        }
    }
    return shown;
}

std::string cloud_summary(
    std::vector<SyncRoot> const& roots, std::vector<PinnedFolder> const& pinned, std::vector<PlaceEntry> const& shown)
{
    std::string out = "cloud folders: sync roots [";
    for (size_t i = 0; i < roots.size(); ++i) {
        out += i > 0 ? ", (" : "(";
        append_debug_quoted(out, roots[i].provider);
        out += ", ";
        append_debug_quoted(out, roots[i].path);
        out += ')';
    }
    out += "], pinned ";
    std::vector<std::string> paths;
    for (auto const& folder : pinned)
        paths.push_back(folder.path);
    append_list(out, paths);
    out += ", shown ";
    paths.clear();
    for (auto const& place : shown)
        paths.push_back(place.path);
    append_list(out, paths);
    return out;
}

std::optional<std::string> known_folder_id_text(std::string_view text)
{
    while (text.starts_with('{'))
        text.remove_prefix(1);
    while (text.ends_with('}'))
        text.remove_suffix(1);
    if (text.size() != 36)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        bool const dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !is_hex(text[i]))
            return std::nullopt;
    }
    return "{" + std::string(text) + "}";
}

std::optional<PlaceEntry> wsl_place(std::optional<uint32_t> state, std::optional<std::string_view> name)
{
    if ((state && *state != 1) || !name)
        return std::nullopt;
    std::string_view const trimmed = trim_unicode_whitespace(*name);
    if (trimmed.empty() || trimmed.find_first_of("/\\:") != std::string_view::npos)
        return std::nullopt;
    return PlaceEntry { .kind = PlaceEntry::Kind::Wsl,
        .name = std::string(trimmed),
        .path = "\\\\wsl.localhost\\" + std::string(trimmed) };
}

bool is_floppy_drive(std::optional<std::string_view> dos_device, char letter)
{
    if (!dos_device)
        return letter == 'A' || letter == 'B';
    return core::to_lower(*dos_device).starts_with("\\device\\floppy");
}

DrivePlaces list_drive_places(std::shared_ptr<DriveFacts const> const& facts, std::chrono::milliseconds optical_wait)
{
    DrivePlaces out;
    uint32_t const mask = facts->drive_mask();
    for (uint8_t i = 0; i < 26; ++i) {
        if (!(mask & (1u << i)))
            continue;
        char const letter = char('A' + i);
        std::string const root = fmt::format("{}:\\", letter);
        auto const label_or = [&](std::string_view key) {
            return facts->volume_label(root).value_or(drive_text(key));
        };
        PlaceEntry drive { .kind = PlaceEntry::Kind::Drive, .path = root };
        std::string label;
        switch (facts->type(root)) {
        case DriveType::Removable:
            if (is_floppy_drive(facts->dos_device(letter), letter)) {
                label = drive_text(text_key("drive.floppy"));
                break;
            }
            drive.space = facts->free_space(root);
            if (!drive.space) {
                out.without_disk |= 1u << i;
                continue;
            }
            label = label_or(text_key("drive.removable"));
            break;
        case DriveType::Fixed:
            label = label_or(text_key("drive.local"));
            drive.space = facts->free_space(root);
            break;
        case DriveType::Remote:
            label = facts->mapped_label(letter).value_or(drive_text(text_key("drive.network")));
            drive.network = true;
            break;
        case DriveType::CdRom: {
            label = drive_text(text_key("drive.cdrom"));
            // The disc may take seconds to answer: the list goes on without its space.
            auto [sender, answer] = channel<std::optional<DriveSpace>>();
            auto const deadline = std::chrono::steady_clock::now() + optical_wait;
            if (spawn_named_thread("optical-space", [facts, root, sender = std::move(sender)](std::stop_token) {
                    sender.send(facts->free_space(root));
                })) {
                if (auto space = answer.recv_until(deadline))
                    drive.space = *space;
            }
            break;
        }
        default:
            label = drive_text(text_key("drive.other"));
            break;
        }
        drive.name = fmt::format("{} ({}:)", label, letter);
        out.drives.push_back(std::move(drive));
    }
    return out;
}

std::string drives_without_disk_line(uint32_t mask)
{
    std::string out = "removable drives without a disk, not listed:";
    for (uint8_t i = 0; i < 26; ++i)
        if (mask & (1u << i))
            out += fmt::format(" {}:", char('A' + i));
    return out;
}

} // namespace vumo::app
