#include "core/media/thumbnail_jobs.h"

#include "core/image/camera_raw.h"
#include "core/image/picture_loader.h"
#include "core/image/thumbnail_codec.h"
#include "core/index/file_kinds.h"
#include "core/media/document_preview.h"
#include "core/media/entry_file_kind.h"

#include <functional>

namespace vumo::core {

namespace {

constexpr uint64_t max_picture_file = 67'108'864;

using Producer = std::function<Result<std::optional<RgbaPicture>>(uint32_t size)>;

// The picture from memory or disk, else from the producer (stored in both caches). A producer
// error is passed on.
Result<std::optional<RgbaPicture>> through_caches(
    ThumbnailJobState& state, MediaKey const& key, Producer const& produce)
{
    ThumbCaches& caches = state.caches ? *state.caches : thumb_caches();
    if (auto const bytes = caches.memory.lookup(key)) {
        if (auto picture = decode_thumbnail(*bytes))
            return std::optional<RgbaPicture>(std::move(*picture));
    }
    if (caches.disk) {
        if (auto bytes = caches.disk->get(key)) {
            if (auto picture = decode_thumbnail(*bytes)) {
                caches.memory.insert(key, std::make_shared<std::vector<uint8_t> const>(std::move(*bytes)));
                return std::optional<RgbaPicture>(std::move(*picture));
            }
        }
    }
    auto picture = produce(key.size == 0 ? 1 : key.size);
    if (!picture || !*picture)
        return picture;
    if (auto encoded = encode_thumbnail(**picture)) {
        if (caches.disk)
            static_cast<void>(caches.disk->put(key, *encoded));
        caches.memory.insert(key, std::make_shared<std::vector<uint8_t> const>(std::move(*encoded)));
    }
    return picture;
}

void report(ThumbnailJobState& state, MediaKey const& key, std::optional<RgbaPicture> picture)
{
    state.results.send(MediaLoaded { key, std::move(picture) });
}

} // namespace

void load_picture_thumbnail(ThumbnailJobState& state, MediaKey const& key)
{
    auto const extension = thumbnail_extension(key.path).value_or("");
    FileSystem const& fs = *state.file_system;
    std::optional<DocumentKind> document;
    if (extension == "psd" || extension == "psb")
        document = DocumentKind::Photoshop;
    else if (extension == "ai")
        document = DocumentKind::Illustrator;
    else if (extension == "epub")
        document = DocumentKind::Epub;
    bool const raw = is_raw_camera_extension(extension);

    Producer produce;
    if (document) {
        produce = [&](uint32_t size) { return read_document_preview(fs, key.path, *document, size); };
    } else if (raw) {
        produce = [&](uint32_t size) -> Result<std::optional<RgbaPicture>> {
            auto preview = read_camera_raw_preview(fs, key.path, size);
            if (!preview)
                return std::optional<RgbaPicture> {};
            return std::optional<RgbaPicture>(std::move(preview->picture));
        };
    } else {
        produce = [&](uint32_t size) -> Result<std::optional<RgbaPicture>> {
            auto bytes = fs.read_file(key.path, max_picture_file);
            if (!bytes)
                return std::optional<RgbaPicture> {};
            auto decoded = decode_picture_thumbnail(*bytes, size);
            if (decoded)
                return std::optional<RgbaPicture>(std::move(*decoded));
            auto const& failure = decoded.error();
            // A picture too large for the decoders may still have a thumbnail from the system.
            if (failure.kind == PictureErrorKind::TooLarge || failure.resource_limit) {
                if (!state.hosts)
                    return std::optional<RgbaPicture> {};
                auto hosted = state.hosts->video_thumbnail(key.path, size);
                return hosted ? std::move(*hosted) : std::optional<RgbaPicture> {};
            }
            return std::optional<RgbaPicture> {};
        };
    }
    auto picture = through_caches(state, key, produce);
    std::optional<RgbaPicture> shown = picture ? std::move(*picture) : std::nullopt;
    if (!shown && (document || raw))
        remember_failed_thumbnail(key);
    report(state, key, std::move(shown));
}

void load_video_thumbnail(ThumbnailJobState& state, MediaKey const& key)
{
    if (state.video_failures.contains(key)) {
        report(state, key, std::nullopt);
        return;
    }
    if (thumbnail_extension(key.path) == "ts") {
        ItemRecord const item { key.path, file_kind_for_extension("ts"), key.file_size, key.modified };
        if (entry_file_kind(*state.file_system, item) != FileKind::Video) {
            state.video_failures.remember(key);
            report(state, key, std::nullopt);
            return;
        }
    }
    auto picture = through_caches(state, key, [&](uint32_t size) -> Result<std::optional<RgbaPicture>> {
        if (!state.hosts)
            return std::optional<RgbaPicture> {};
        return state.hosts->video_thumbnail(key.path, size);
    });
    if (!picture) {
        state.results.send(MediaRetry { key });
        return;
    }
    if (!*picture) {
        state.video_failures.remember(key);
        remember_failed_thumbnail(key);
    }
    report(state, key, std::move(*picture));
}

void load_pdf_thumbnail(ThumbnailJobState& state, MediaKey const& key)
{
    auto picture = through_caches(state, key, [&](uint32_t size) -> Result<std::optional<RgbaPicture>> {
        if (!state.hosts)
            return std::optional<RgbaPicture> {};
        return state.hosts->pdf_thumbnail(key.path, size);
    });
    if (!picture) {
        state.results.send(MediaRetry { key });
        return;
    }
    report(state, key, std::move(*picture));
}

} // namespace vumo::core
