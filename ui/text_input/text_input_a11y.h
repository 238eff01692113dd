#pragma once

// A text field as screen readers see it: the field's node (text input, or password input for a
// masked field) with one text-run child that carries the shown text, so that reading by
// character, the caret and the selection work through the platform's text patterns. A password
// field exposes its bullets, never its text.
//
// UI thread only.

#include "gui/a11y/a11y_tree.h"
#include "gui/layout/geometry.h"
#include "platform/shared_string.h"

#include <cstdint>
#include <span>
#include <string>

namespace vumo::ui {

struct TextInput;

// What the render hands to the accessibility hook.
struct TextInputA11yData {
    // The text, or one bullet per character for a password.
    std::string value;
    SharedString placeholder;
    // Characters (Unicode scalar values) before the ends of the selection.
    uint64_t selection_start = 0;
    uint64_t selection_end = 0;
    bool reversed = false;
};

TextInputA11yData text_input_a11y_data(TextInput const& input);

// Inside the tree building, with the field's node open: labels it (the label scope's label, else
// the placeholder), adds the text run and sets the text selection on it.
void text_input_accessibility(TextInputA11yData const& data, gui::Bounds bounds, gui::A11yTreeBuilder& builder);

// The text run's node id, the same for the same field on every frame.
gui::A11yNodeId text_run_node_id(gui::A11yNodeId field);

// SipHash with `c` compression and `d` finalisation rounds over `bytes`, keys k0 and k1.
uint64_t siphash(std::span<uint8_t const> bytes, uint64_t k0, uint64_t k1, int c, int d);

} // namespace vumo::ui
