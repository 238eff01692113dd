#include "core/index/build_items.h"

namespace vumo::core::index {

ListingKind listing_kind_of(EntryKind kind)
{
    if (kind.is_link())
        return kind.to_folder() ? ListingKind::FolderLink : ListingKind::FileLink;
    return kind.is_folder() ? ListingKind::Folder : ListingKind::File;
}

PushResult add_item(GlobalIndex& index, uint32_t parent, Entry const& item)
{
    auto const listing = listing_kind_of(item.kind);
    bool const folder_like = listing == ListingKind::Folder || listing == ListingKind::FolderLink;
    uint8_t flags = 0;
    if (folder_like)
        flags |= kind::folder;
    if (item.attributes & 0x2)
        flags |= kind::hidden;
    if (listing == ListingKind::FileLink || listing == ListingKind::FolderLink)
        flags |= kind::link;
    if (listing == ListingKind::File && is_offline(item.attributes))
        flags |= kind::not_indexed;
    return push_entry(index, parent, item.name.view(), flags, folder_like ? 0 : item.size, mtime_of(item.modified),
        index_attributes(item.attributes));
}

void mark_not_indexed(GlobalIndex& index, uint32_t entry) { index.entries.owned()[entry].parent_kind |= 0x80000000; }

} // namespace vumo::core::index
