#include "core/media/document_preview.h"

namespace vumo::core {

Result<std::optional<RgbaPicture>> read_document_preview(FileSystem const&, std::string_view, DocumentKind, uint32_t)
{
    return std::optional<RgbaPicture> {};
}

} // namespace vumo::core
