#pragma once

// Raster images the scene draws by id. The pixels are kept once, in an ImageStore that both
// renderers read; a renderer keeps its own device copies (bitmaps, scaled versions) by id and
// drops them when the store says the image is gone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vumo::gui {

struct ImageId {
    uint64_t value = 0;
    friend bool operator==(ImageId, ImageId) = default;
};

// Premultiplied BGRA, 4 bytes a pixel, rows top to bottom without padding.
struct RasterImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    size_t stride() const { return size_t(width) * 4; }
    bool is_valid() const { return width > 0 && height > 0 && pixels.size() == stride() * height; }
};

// Images by id. Ids are never reused, so a cache keyed by id never shows a stale picture.
// Safe to use from any thread: images are often decoded away from the UI thread.
class ImageStore {
public:
    ImageId add(RasterImage image);
    std::shared_ptr<RasterImage const> get(ImageId id) const;
    // Returns whether the image was there.
    bool remove(ImageId id);
    size_t size() const;

private:
    struct Hash {
        size_t operator()(ImageId id) const { return std::hash<uint64_t> {}(id.value); }
    };
    mutable std::mutex m_mutex;
    uint64_t m_last_id = 0;
    std::unordered_map<ImageId, std::shared_ptr<RasterImage const>, Hash> m_images;
};

} // namespace vumo::gui
