#include "core/index/build_items.h"

namespace vumo::core::index {

ListingKind listing_kind_of(EntryKind kind)
{
    if (kind.is_link())
        return kind.to_folder() ? ListingKind::FolderLink : ListingKind::FileLink;
    return kind.is_folder() ? ListingKind::Folder : ListingKind::File;
}

ListingKind listing_kind_of(uint32_t attributes, bool link)
{
    bool const folder = (attributes & 0x10) != 0;
    if (link)
        return folder ? ListingKind::FolderLink : ListingKind::FileLink;
    return folder ? ListingKind::Folder : ListingKind::File;
}

PushResult add_item(GlobalIndex& index, uint32_t parent, std::string_view name, ListingKind listing, uint64_t size,
    uint32_t mtime, uint32_t attributes)
{
    bool const folder_like = listing == ListingKind::Folder || listing == ListingKind::FolderLink;
    uint8_t flags = 0;
    if (folder_like)
        flags |= kind::folder;
    if (attributes & 0x2)
        flags |= kind::hidden;
    if (listing == ListingKind::FileLink || listing == ListingKind::FolderLink)
        flags |= kind::link;
    if (listing == ListingKind::File && is_offline(attributes))
        flags |= kind::not_indexed;
    return push_entry(index, parent, name, flags, folder_like ? 0 : size, mtime, index_attributes(attributes));
}

PushResult add_item(GlobalIndex& index, uint32_t parent, Entry const& item)
{
    return add_item(index, parent, item.name.view(), listing_kind_of(item.kind), item.size, mtime_of(item.modified),
        item.attributes);
}

void mark_not_indexed(GlobalIndex& index, uint32_t entry) { index.entries.owned()[entry].parent_kind |= 0x80000000; }

} // namespace vumo::core::index
