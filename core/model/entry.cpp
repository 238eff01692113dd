#include "core/model/entry.h"

#include "core/model/file_attributes.h"
#include "core/model/lower_case.h"
#include "platform/string_arena.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vumo::core {

Entry new_entry(std::string_view name, EntryKind kind, uint64_t size, std::optional<FileTime> modified,
    uint32_t attributes, StringArena* arena)
{
    Entry entry;
    entry.name = arena ? arena->make(name) : SharedString(name);
    entry.kind = kind;
    entry.size = size;
    entry.attributes = attributes;
    entry.modified = modified;
    entry.m_name_digest = name_digest(name);
    return entry;
}

Entry entry_with_display_name(Entry const& entry, std::optional<SharedString> display_name)
{
    Entry copy;
    copy.name = entry.name;
    copy.m_folded_name = entry.m_folded_name;
    copy.display_name = std::move(display_name);
    copy.size = entry.size;
    copy.attributes = entry.attributes;
    copy.kind = entry.kind;
    copy.modified = entry.modified;
    copy.created = entry.created;
    copy.m_name_digest = entry.m_name_digest;
    return copy;
}

std::string_view Entry::folded_name() const
{
    // Most names are already lower case; they are stored once.
    return m_folded_name.get_or_init([&] { return changes_under_lower(name) ? SharedString(to_lower(name)) : name; });
}

uint32_t name_digest(std::string_view name)
{
    uint64_t head = 0, tail = 0;
    std::memcpy(&head, name.data(), std::min<size_t>(name.size(), 8));
    if (name.size() > 8)
        std::memcpy(&tail, name.data() + name.size() - 8, 8);
    uint64_t const mixed = head * 0x9E3779B97F4A7C15u ^ tail * 0xC2B2AE3D27D4EB4Fu ^ name.size();
    return static_cast<uint32_t>(mixed ^ (mixed >> 32)) | 1u;
}

std::string_view entry_extension(Entry const& entry)
{
    if (entry.kind.is_folder_like())
        return {};
    std::string_view name = entry.folded_name();
    if (auto const slash = name.rfind('\\'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    auto const dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

bool is_image_extension(std::string_view extension)
{
    for (std::string_view image : { "png", "jpg", "gif", "bmp", "tif", "jpeg", "jfif", "webp", "tiff" }) {
        if (extension == image)
            return true;
    }
    return false;
}

FileKind entry_type_category(Entry const& entry)
{
    if (entry.kind.is_folder_like())
        return FileKind::NoKind;
    return file_kind_for_extension(entry_extension(entry));
}

bool is_unknown_type_file(Entry const& entry)
{
    if (!entry.kind.is_file())
        return false;
    std::string_view const extension = entry_extension(entry);
    if (extension.empty())
        return false;
    uint32_t const not_on_disk
        = file_attribute::offline | file_attribute::recall_on_open | file_attribute::recall_on_data_access;
    if ((entry.attributes & not_on_disk) == 0 && (extension == "exe" || extension == "lnk" || extension == "ico"))
        return false;
    return file_kind_for_extension(extension) == FileKind::Other;
}

EntryKind entry_kind_from_attributes(uint32_t attributes, uint32_t reparse_tag)
{
    bool const is_directory = (attributes & file_attribute::directory) != 0;
    if ((attributes & file_attribute::reparse_point) != 0
        && (reparse_tag & file_attribute::reparse_tag_name_surrogate) != 0)
        return EntryKind::link(is_directory);
    return is_directory ? EntryKind::folder() : EntryKind::file();
}

Entry entry_from_file_facts(FileFacts const& facts, StringArena* arena)
{
    EntryKind const kind = entry_kind_from_attributes(facts.attributes, facts.reparse_tag);
    Entry entry = new_entry(
        to_utf8(facts.name), kind, kind.is_file() ? facts.size : 0, facts.modified, facts.attributes, arena);
    entry.created = facts.created;
    return entry;
}

} // namespace vumo::core
