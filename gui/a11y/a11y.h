#pragma once

// What an element tells assistive technology about itself: its role, name and states, what it
// can do, and whether changes to it should be announced. Views set it with the element builder:
//
//     div().id("save").a11y({ .role = Role::Button, .name = label })
//
// Nodes are only built while an accessibility client listens (see gui/a11y/window_a11y.h); a view
// that has to compute a name or description asks a11y_client_active() first.
//
// The surrounding context: a view can name the controls it draws (a settings row naming its
// switch) by setting a label and a description for the time its children render. The context is
// per thread, like rendering; the top-level views empty it when they start.

#include "platform/shared_string.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vumo::gui {

enum class Role : uint8_t {
    None,
    Group,
    Button,
    Link,
    Switch,
    CheckBox,
    Menu,
    MenuItem,
    List,
    ListItem,
    ListBox,
    ListBoxOption,
    Tab,
    TabList,
    Dialog,
    AlertDialog,
    TextInput,
    PasswordInput,
    // The text of a text input, as one child node of it.
    TextRun,
    Label,
    Image,
    ScrollView,
    Toolbar,
};

std::string_view role_name(Role role);

enum class Toggled : uint8_t {
    False,
    True,
    Mixed,
};

// How a change of the element's name or value is announced.
enum class Live : uint8_t {
    Off,
    Polite,
    Assertive,
};

// What the element offers besides its default action (a click).
struct A11yActions {
    bool expand = false;
    bool collapse = false;
    friend bool operator==(A11yActions, A11yActions) = default;
};

// A selection in the element's text, in characters (Unicode scalar values); a caret has
// anchor == focus.
struct TextSelection {
    uint64_t anchor = 0;
    uint64_t focus = 0;
    friend bool operator==(TextSelection, TextSelection) = default;
};

struct A11y {
    Role role = Role::None;
    std::optional<SharedString> name;
    std::optional<SharedString> description;
    std::optional<SharedString> value;
    std::optional<Toggled> toggled;
    std::optional<bool> selected;
    std::optional<bool> expanded;
    bool disabled = false;
    // The element stands for the focused element's current item (a highlighted menu row while
    // the menu keeps the focus).
    bool active_descendant = false;
    // Counted from 1.
    std::optional<uint64_t> pos_in_set;
    std::optional<uint64_t> set_size;
    // The keyboard shortcut, as shown: "Ctrl+C".
    std::optional<SharedString> shortcut;
    Live live = Live::Off;
    A11yActions actions;
    std::optional<TextSelection> text_selection;

    friend bool operator==(A11y const&, A11y const&) = default;
};

// ---- The per-thread context

struct A11yContext {
    std::optional<SharedString> label;
    std::optional<SharedString> description;
};

A11yContext const& a11y_context();

// Sets the context for its lifetime and puts the previous one back after.
class ScopedA11yContext {
public:
    ScopedA11yContext(std::optional<SharedString> label, std::optional<SharedString> description = {});
    ScopedA11yContext(ScopedA11yContext const&) = delete;
    ScopedA11yContext& operator=(ScopedA11yContext const&) = delete;
    ~ScopedA11yContext();

private:
    A11yContext m_previous;
};

// Empties the context: what the top-level views do when their render starts.
void reset_a11y_context();

// Whether the frame being drawn on this thread builds accessibility nodes: names and
// descriptions only need computing then. The window sets it for each frame it draws.
bool a11y_client_active();
void set_a11y_client_active(bool active);

} // namespace vumo::gui
