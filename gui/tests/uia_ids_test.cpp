// The UI Automation identifiers the provider declares for itself, compared with MinGW-w64's UI
// Automation headers: no client exists under Wine to notice a wrong one. Those headers hold the
// pattern and property ids, the three element provider interfaces (which the provider takes from
// them), the root object id, the runtime id prefix and the error codes; they hold no control
// type or event ids and none of the pattern interfaces, which the provider declares itself.

#include "gui/a11y/uia.h"
#include "gui/tests/uia_header_values.h"

#include <gtest/gtest.h>

#include <uiautomationclient.h>

namespace vumo::gui {
namespace {

TEST(UiaIds, PatternAndPropertyIdsAreTheSystemHeadersOwn)
{
    struct {
        char const* name;
        int ours;
        int header;
    } const cases[] = {
        { "Invoke pattern", uia::invoke_pattern, UIA_InvokePatternId },
        { "Value pattern", uia::value_pattern, UIA_ValuePatternId },
        { "ExpandCollapse pattern", uia::expand_collapse_pattern, UIA_ExpandCollapsePatternId },
        { "SelectionItem pattern", uia::selection_item_pattern, UIA_SelectionItemPatternId },
        { "Text pattern", uia::text_pattern, UIA_TextPatternId },
        { "Toggle pattern", uia::toggle_pattern, UIA_TogglePatternId },
        { "ScrollItem pattern", uia::scroll_item_pattern, UIA_ScrollItemPatternId },
        { "RuntimeId", uia::runtime_id_property, UIA_RuntimeIdPropertyId },
        { "BoundingRectangle", uia::bounding_rectangle_property, UIA_BoundingRectanglePropertyId },
        { "ProcessId", uia::process_id_property, UIA_ProcessIdPropertyId },
        { "ControlType", uia::control_type_property, UIA_ControlTypePropertyId },
        { "LocalizedControlType", uia::localized_control_type_property, UIA_LocalizedControlTypePropertyId },
        { "Name", uia::name_property, UIA_NamePropertyId },
        { "AcceleratorKey", uia::accelerator_key_property, UIA_AcceleratorKeyPropertyId },
        { "HasKeyboardFocus", uia::has_keyboard_focus_property, UIA_HasKeyboardFocusPropertyId },
        { "IsKeyboardFocusable", uia::is_keyboard_focusable_property, UIA_IsKeyboardFocusablePropertyId },
        { "IsEnabled", uia::is_enabled_property, UIA_IsEnabledPropertyId },
        { "AutomationId", uia::automation_id_property, UIA_AutomationIdPropertyId },
        { "HelpText", uia::help_text_property, UIA_HelpTextPropertyId },
        { "IsControlElement", uia::is_control_element_property, UIA_IsControlElementPropertyId },
        { "IsContentElement", uia::is_content_element_property, UIA_IsContentElementPropertyId },
        { "IsPassword", uia::is_password_property, UIA_IsPasswordPropertyId },
        { "FrameworkId", uia::framework_id_property, UIA_FrameworkIdPropertyId },
        { "Value.Value", uia::value_value_property, UIA_ValueValuePropertyId },
        { "Value.IsReadOnly", uia::value_is_read_only_property, UIA_ValueIsReadOnlyPropertyId },
        { "ExpandCollapse.ExpandCollapseState", uia::expand_collapse_state_property,
            UIA_ExpandCollapseExpandCollapseStatePropertyId },
        { "SelectionItem.IsSelected", uia::selection_item_is_selected_property, UIA_SelectionItemIsSelectedPropertyId },
        { "Toggle.ToggleState", uia::toggle_state_property, UIA_ToggleToggleStatePropertyId },
        { "LiveSetting", uia::live_setting_property, UIA_LiveSettingPropertyId },
        { "PositionInSet", uia::position_in_set_property, UIA_PositionInSetPropertyId },
        { "SizeOfSet", uia::size_of_set_property, UIA_SizeOfSetPropertyId },
        { "FullDescription", uia::full_description_property, UIA_FullDescriptionPropertyId },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.ours, c.header);
    }
}

TEST(UiaIds, TheFunctionHeadersValuesAreTheProvidersOwn)
{
    EXPECT_EQ(uia::root_object_id, uia_header_values.root_object_id);
    EXPECT_EQ(uia::append_runtime_id, uia_header_values.append_runtime_id);
    EXPECT_EQ(uia::element_not_enabled, uia_header_values.element_not_enabled);
    EXPECT_EQ(uia::element_not_available, uia_header_values.element_not_available);
    EXPECT_EQ(uia::invalid_operation, uia_header_values.invalid_operation);
}

} // namespace
} // namespace vumo::gui
