// The native build's versions of the calls core's _win32 files make in the program: no locale
// sort keys (names fall back to the order collate.h gives without them), the machine's processor
// count, and no system picture decoder, so the formats that Windows decodes for the program (PNG,
// GIF, TIFF, BMP, ICO) are refused as a decoder that cannot be set up and the fuzzing of picture
// loading covers the program's own JPEG and WebP code and the checks made before a picture reaches
// the system. Never part of the program.

#include "core/image/system_picture.h"
#include "core/model/collate.h"

#include <algorithm>
#include <thread>

namespace vumo::core {

std::optional<SharedString> locale_sort_key(std::string_view, StringArena*) { return std::nullopt; }

size_t logical_processor_count() { return std::max(1u, std::thread::hardware_concurrency()); }

Result<std::unique_ptr<SystemPicture>> open_system_picture(std::span<uint8_t const>)
{
    return Error::from_kind(ErrorKind::Unsupported, "no system picture decoder in the native build");
}

} // namespace vumo::core
