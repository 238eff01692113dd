#pragma once

// The key of one item picture and the message a picture job sends back to the media store. The
// thumbnail caches, the picture-size records and the loaders all go by these records.
//
// Plain values; any thread.

#include "core/model/entry.h"
#include "platform/rgba_picture.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vumo::core {

// What kind of picture a key asks for; it also picks the loader. Values are fixed.
enum class MediaKind : uint8_t {
    Thumbnail = 0, // made in this process: pictures, camera raws, ai, epub, psd, psb
    SystemIcon = 1, // the item's own icon
    VideoThumbnail = 2, // made by a thumbnail host: videos, very large pictures, shell handlers
    PdfThumbnail = 3, // the first page of a PDF
    FolderIcon = 4, // the custom icon a folder's desktop.ini names
    FolderPictures = 5, // a folder tile made of pictures inside the folder
};

// The size that marks picture-size records rather than pictures.
inline constexpr uint32_t picture_size_record = 0xFFFFFFFF;

struct MediaKey {
    std::string path; // full path (WTF-8); the folder for folder tiles
    uint64_t file_size = 0; // as listed; 0 for FolderIcon and FolderPictures
    std::optional<FileTime> modified; // as listed
    uint32_t size = 0; // the longer side asked for, in pixels
    MediaKind kind = MediaKind::Thumbnail;

    // Every field equal, the paths as paths (see same_path).
    friend bool operator==(MediaKey const&, MediaKey const&);
};

// Paths compared component by component: backslash and slash separate alike, repeated and
// trailing separators make no difference, letter case does. A leading separator (or two, for a
// share) stays significant.
bool same_path(std::string_view a, std::string_view b);
// A hash that agrees with same_path.
size_t path_hash(std::string_view path);

// Equality and hash of keys for the thumbnail caches, which leave the kind out.
bool same_cached_picture(MediaKey const& a, MediaKey const& b);
struct CachedPictureHash {
    size_t operator()(MediaKey const& key) const;
};
struct CachedPictureEqual {
    bool operator()(MediaKey const& a, MediaKey const& b) const { return same_cached_picture(a, b); }
};

struct MediaKeyHash {
    size_t operator()(MediaKey const& key) const;
};

// The look code of a folder whose desktop.ini names a standard Windows folder.
using KnownFolderLook = uint8_t;

// One message on the media store's results channel: every loader job sends exactly one for the
// key it was given.
struct MediaLoaded {
    MediaKey key;
    std::optional<RgbaPicture> pixels; // absent when there is no picture
};
struct MediaFolderLook {
    MediaKey key; // of kind FolderIcon
    KnownFolderLook look = 0;
};
// The picture cannot be made now; the load is to be tried again later.
struct MediaRetry {
    MediaKey key; // of kind VideoThumbnail or PdfThumbnail
};
// The local-disk probe of a drive root finished.
struct MediaLocalDisk {
    std::string root;
    bool is_local = false;
};
using MediaResult = std::variant<MediaLoaded, MediaFolderLook, MediaRetry, MediaLocalDisk>;

} // namespace vumo::core

template<> struct std::hash<vumo::core::MediaKey> : vumo::core::MediaKeyHash {
};
