#pragma once

// The preview picture a document carries inside itself: the composite of a Photoshop file, the
// preview of an Illustrator file, the cover of an EPUB book. The readers of these containers come
// with the content search; until they do, no document gives a preview.

#include "core/fs/file_system.h"
#include "platform/error.h"
#include "platform/rgba_picture.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::core {

enum class DocumentKind : uint8_t {
    Photoshop = 0, // psd, psb
    Illustrator = 1, // ai
    Epub = 2,
};

// The document's embedded preview or cover, no larger than `size` on its longest side.
Result<std::optional<RgbaPicture>> read_document_preview(
    FileSystem const& file_system, std::string_view path, DocumentKind kind, uint32_t size);

} // namespace vumo::core
