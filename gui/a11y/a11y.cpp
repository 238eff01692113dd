#include "gui/a11y/a11y.h"

namespace vumo::gui {
namespace {

thread_local A11yContext t_context;
thread_local bool t_client_active = false;

} // namespace

std::string_view role_name(Role role)
{
    switch (role) {
    case Role::None:
        return "none";
    case Role::Group:
        return "group";
    case Role::Button:
        return "button";
    case Role::Link:
        return "link";
    case Role::Switch:
        return "switch";
    case Role::CheckBox:
        return "check box";
    case Role::Menu:
        return "menu";
    case Role::MenuItem:
        return "menu item";
    case Role::List:
        return "list";
    case Role::ListItem:
        return "list item";
    case Role::ListBox:
        return "list box";
    case Role::ListBoxOption:
        return "list box option";
    case Role::Tab:
        return "tab";
    case Role::TabList:
        return "tab list";
    case Role::Dialog:
        return "dialog";
    case Role::AlertDialog:
        return "alert dialog";
    case Role::TextInput:
        return "text input";
    case Role::PasswordInput:
        return "password input";
    case Role::TextRun:
        return "text run";
    case Role::Label:
        return "label";
    case Role::Image:
        return "image";
    case Role::ScrollView:
        return "scroll view";
    case Role::Toolbar:
        return "toolbar";
    }
    return "none";
}

A11yContext const& a11y_context() { return t_context; }

ScopedA11yContext::ScopedA11yContext(std::optional<SharedString> label, std::optional<SharedString> description)
    : m_previous(std::move(t_context))
{
    t_context = { std::move(label), std::move(description) };
}

ScopedA11yContext::~ScopedA11yContext() { t_context = std::move(m_previous); }

void reset_a11y_context() { t_context = {}; }

bool a11y_client_active() { return t_client_active; }
void set_a11y_client_active(bool active) { t_client_active = active; }

} // namespace vumo::gui
