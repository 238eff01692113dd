#include "core/image/image_dimensions.h"

namespace vumo::core {

std::optional<ImageFacts> image_dimensions(FileSystem const& file_system, std::string_view path,
    std::optional<FileTime> modified, uint64_t file_size, ThumbCaches& caches)
{
    MediaKey const key { std::string(path), file_size, modified, picture_size_record, MediaKind::Thumbnail };
    if (auto const bytes = caches.memory.lookup(key))
        return decode_dimensions_record(*bytes);
    if (caches.disk) {
        if (auto bytes = caches.disk->get(key)) {
            auto shared = std::make_shared<std::vector<uint8_t> const>(std::move(*bytes));
            caches.memory.insert(key, shared);
            return decode_dimensions_record(*shared);
        }
    }
    std::optional<ImageFacts> facts;
    if (auto opened = file_system.open_reader(path))
        facts = read_image_dimensions(**opened);
    auto record = encode_dimensions_record(facts);
    if (caches.disk)
        static_cast<void>(caches.disk->put(key, record));
    caches.memory.insert(key, std::make_shared<std::vector<uint8_t> const>(std::move(record)));
    return facts;
}

} // namespace vumo::core
