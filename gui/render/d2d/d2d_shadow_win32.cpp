// Shadows of rounded boxes. Direct2D's shadow effect draws nothing under Wine, so shadows are
// our own: sharp ones as geometry, blurred ones as masks blurred on the CPU and drawn as bitmaps.

#include "gui/render/d2d/d2d_renderer.h"

#include <d2d1helper.h>

namespace vumo::gui {

void D2dRenderer::draw_shadow(Shadow const& shadow) { (void)shadow; }

} // namespace vumo::gui
