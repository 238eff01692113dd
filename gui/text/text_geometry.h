#pragma once

// The clusters of a shaped line in visual order with their direction, as the caret and hit-test
// queries of ShapedLine read them for lines that do not run plainly left to right.

#include "gui/forward.h"

#include <cstdint>
#include <vector>

namespace vumo::gui {

struct VisualCluster {
    uint32_t start = 0; // byte offset of the cluster's first character
    uint32_t end = 0; // the next larger glyph offset of the line, or the text's length; never below start
    float left = 0; // the x of the cluster's glyph
    float right = 0; // the x of the next cluster to the right, or the line's width for the last
    bool rtl = false;

    friend bool operator==(VisualCluster const&, VisualCluster const&) = default;
};

// One cluster per glyph in visual order, left to right, leaving out each glyph that repeats the
// offset of the glyph just left of it.
std::vector<VisualCluster> visual_clusters(ShapedLine const& line);

} // namespace vumo::gui
