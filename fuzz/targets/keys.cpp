// The user's keys and the keymap's context predicates as text: keystroke sequences such as
// "ctrl-k ctrl-s" (from the shortcuts setting) and predicates such as "Pane > !TextInput". What
// parses is written back in its canonical form, which parses to the same keys or predicate.

#include "fuzz/targets/fuzz_check.h"
#include "gui/keys/key_context.h"
#include "gui/keys/keystroke.h"

using namespace vumo;
using namespace vumo::gui;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    std::string_view text = input.rest_text();

    if (choice & 1) {
        auto keys = parse_keystrokes(text);
        if (!keys)
            return 0;
        (void)display_text(*keys);
        auto again = parse_keystrokes(canonical_text(*keys));
        VUMO_FUZZ_CHECK(again.has_value() && again->size() == keys->size());
        for (size_t i = 0; i < keys->size(); ++i)
            VUMO_FUZZ_CHECK((*again)[i].same_key((*keys)[i]));
        return 0;
    }
    if (auto context = KeyContext::parse(text)) {
        for (auto const& name : context->names())
            VUMO_FUZZ_CHECK(!std::string_view(name).empty());
    }
    auto predicate = ContextPredicate::parse(text);
    if (!predicate)
        return 0;
    auto written = predicate->to_string();
    auto again = ContextPredicate::parse(written);
    VUMO_FUZZ_CHECK(again.has_value() && again->to_string() == written);
    KeyContext const path[] = { "Workspace", "Pane FileList", "TextInput" };
    VUMO_FUZZ_CHECK(again->match_depth(path) == predicate->match_depth(path));
    return 0;
}
