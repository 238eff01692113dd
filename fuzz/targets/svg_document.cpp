// The SVG icon reader on any text, and what drawing an icon does with what it read: each shape
// flattened into a 24-pixel box and its stroke outlined. Coordinates from the document may be
// anything a number can spell.

#include "fuzz/targets/fuzz_check.h"
#include "gui/svg/flatten.h"
#include "gui/svg/svg_document.h"

using namespace vumo;
using namespace vumo::gui;
using namespace vumo::gui::svg;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto document = parse_document(fuzz::as_text(data, size));
    if (!document)
        return 0;
    auto const transform = view_box_transform(*document, Bounds { { 0, 0 }, { 24, 24 } }, 0.5f);
    for (auto const& shape : document->shapes) {
        auto contours = flatten(shape.commands, transform);
        if (shape.stroke) {
            StrokeStyle style { shape.stroke_width * transform.mean_scale(), shape.line_cap, shape.line_join,
                shape.miter_limit };
            (void)stroke_outline(contours, style);
        }
    }
    return 0;
}
