#pragma once

// The pictures a Markdown document shows that lie beside it: the image sources worth loading,
// and each turned into a relative path that can only point into the document's own folder tree.
// Web addresses, absolute paths, drive letters, parent references and names Windows reserves are
// refused, so that a document cannot make the preview read files elsewhere on the machine.

#include "formats/markdown.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::formats {

// Every image source of the blocks that local_image_path accepts, each text once, in order.
std::vector<std::string> collect_image_sources(std::vector<MarkdownBlock> const& blocks);

// The source as a relative path of plain name components joined by '\\'; none when it could
// point elsewhere.
std::optional<std::string> local_image_path(std::string_view src);

} // namespace vumo::formats
