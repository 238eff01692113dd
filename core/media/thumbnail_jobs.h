#pragma once

// The jobs of the "thumbnail", "video-thumbnail" and "pdf-thumbnail" loaders: a thumbnail is
// looked up in memory, then on disk, and only then made (decoded from a picture file, taken from a
// camera raw or a document's embedded preview, or asked of a thumbnail host), encoded, and stored
// in both caches. Each job reports exactly one result for its key on the media results channel.
//
// Jobs run on the loaders' worker threads, several at once; they share the caches, whose locks
// are never held while a picture is produced.

#include "core/fs/file_system.h"
#include "core/media/media_key.h"
#include "core/media/thumb_caches.h"
#include "platform/channel.h"
#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace vumo::core {

// The thumbnails only another process can make: the platform's thumbnail hosts.
class ThumbnailHosts {
public:
    virtual ~ThumbnailHosts() = default;
    // A video's thumbnail, or one of any file the system's shell has a thumbnail handler for.
    virtual Result<std::optional<RgbaPicture>> video_thumbnail(std::string_view path, uint32_t max_side) = 0;
    // The first page of a PDF document.
    virtual Result<std::optional<RgbaPicture>> pdf_thumbnail(std::string_view path, uint32_t max_side) = 0;
};

struct ThumbnailJobState {
    SharedFileSystem file_system; // the items' file system
    std::shared_ptr<ThumbnailHosts> hosts;
    Sender<MediaResult> results;
    ThumbCaches* caches = nullptr; // thumb_caches() unless a test gives its own
    LoaderFailures video_failures; // the video loader's own
};

void load_picture_thumbnail(ThumbnailJobState& state, MediaKey const& key);
void load_video_thumbnail(ThumbnailJobState& state, MediaKey const& key);
void load_pdf_thumbnail(ThumbnailJobState& state, MediaKey const& key);

} // namespace vumo::core
