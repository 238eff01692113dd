// Picture files and camera raws turned into pictures: the program's own JPEG and WebP decoding
// (full and reduced), the size checks made before any decoder runs, the orientation transforms,
// and the search of a raw for its embedded preview. The native build has no system decoder, so the
// other formats stop at it. A picture given always fits the side asked for and holds exactly its
// pixels; a refusal names its reason.

#include "core/fs/memory_reader.h"
#include "core/image/camera_raw.h"
#include "core/image/picture_loader.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::core;

namespace {

void check_picture(RgbaPicture const& picture, uint32_t longest_side)
{
    VUMO_FUZZ_CHECK(picture.width != 0 && picture.height != 0);
    VUMO_FUZZ_CHECK(picture.width <= longest_side && picture.height <= longest_side);
    VUMO_FUZZ_CHECK(picture.rgba.size() == size_t { picture.width } * picture.height * 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    // Sides from 1 to 512: small enough that a fuzzing run stays fast, and every reduced decode
    // (1/2 to 1/8) is reached by the small pictures of the corpus.
    uint32_t const side = 1 + (uint32_t { input.take_u8() } << 1 | (input.take_u8() & 1));
    uint8_t const orientation = input.take_u8();
    auto const bytes = input.rest();

    auto const loaded = load_picture(bytes, side, orientation >= 1 && orientation <= 8
            ? std::optional<uint16_t>(orientation) : std::nullopt);
    if (loaded) {
        check_picture(loaded->picture, side);
        VUMO_FUZZ_CHECK(loaded->width != 0 && loaded->height != 0);
    } else {
        (void)loaded.error().to_string();
    }

    MemoryReader reader(Bytes(bytes.begin(), bytes.end()));
    if (auto const preview = read_camera_raw_preview_from(reader, bytes.size(), side))
        check_picture(preview->picture, side);
    return 0;
}
