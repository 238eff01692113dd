#pragma once

// UI Automation on Windows: the providers that show a window's accessibility tree to clients
// (screen readers, test tools), and the events raised for them.
//
// MinGW's UI Automation headers declare the element provider interfaces but none of the pattern
// interfaces, and its function header does not compile as C++; the declarations below are ours.
// The functions live in uiautomationcore.dll and are looked up when first needed: a static import
// of one that a system lacks (the notification event, before Windows 10 1709 and under Wine)
// would stop the program from loading.
//
// The UI thread calls and is called: providers ask for COM threading, so UI Automation brings
// clients' calls to the thread that made the provider.

#include "gui/a11y/window_a11y.h"
#include "platform/com_ptr.h"

#include <windows.h>

#include <ole2.h>
#include <uiautomationcore.h>

#include <memory>
#include <optional>

namespace vumo::gui::uia {

// ---- Identifiers

inline constexpr PATTERNID invoke_pattern = 10000;
inline constexpr PATTERNID value_pattern = 10002;
inline constexpr PATTERNID expand_collapse_pattern = 10005;
inline constexpr PATTERNID selection_item_pattern = 10010;
inline constexpr PATTERNID text_pattern = 10014;
inline constexpr PATTERNID toggle_pattern = 10015;
inline constexpr PATTERNID scroll_item_pattern = 10017;

inline constexpr PROPERTYID runtime_id_property = 30000;
inline constexpr PROPERTYID bounding_rectangle_property = 30001;
inline constexpr PROPERTYID process_id_property = 30002;
inline constexpr PROPERTYID control_type_property = 30003;
inline constexpr PROPERTYID localized_control_type_property = 30004;
inline constexpr PROPERTYID name_property = 30005;
inline constexpr PROPERTYID accelerator_key_property = 30006;
inline constexpr PROPERTYID has_keyboard_focus_property = 30008;
inline constexpr PROPERTYID is_keyboard_focusable_property = 30009;
inline constexpr PROPERTYID is_enabled_property = 30010;
inline constexpr PROPERTYID automation_id_property = 30011;
inline constexpr PROPERTYID help_text_property = 30013;
inline constexpr PROPERTYID is_control_element_property = 30016;
inline constexpr PROPERTYID is_content_element_property = 30017;
inline constexpr PROPERTYID is_password_property = 30019;
inline constexpr PROPERTYID framework_id_property = 30024;
inline constexpr PROPERTYID value_value_property = 30045;
inline constexpr PROPERTYID value_is_read_only_property = 30046;
inline constexpr PROPERTYID expand_collapse_state_property = 30070;
inline constexpr PROPERTYID selection_item_is_selected_property = 30079;
inline constexpr PROPERTYID toggle_state_property = 30086;
inline constexpr PROPERTYID live_setting_property = 30135;
inline constexpr PROPERTYID position_in_set_property = 30152;
inline constexpr PROPERTYID size_of_set_property = 30153;
inline constexpr PROPERTYID full_description_property = 30159;

inline constexpr CONTROLTYPEID button_control = 50000;
inline constexpr CONTROLTYPEID check_box_control = 50002;
inline constexpr CONTROLTYPEID edit_control = 50004;
inline constexpr CONTROLTYPEID hyperlink_control = 50005;
inline constexpr CONTROLTYPEID image_control = 50006;
inline constexpr CONTROLTYPEID list_item_control = 50007;
inline constexpr CONTROLTYPEID list_control = 50008;
inline constexpr CONTROLTYPEID menu_control = 50009;
inline constexpr CONTROLTYPEID menu_item_control = 50011;
inline constexpr CONTROLTYPEID tab_control = 50018;
inline constexpr CONTROLTYPEID tab_item_control = 50019;
inline constexpr CONTROLTYPEID text_control = 50020;
inline constexpr CONTROLTYPEID tool_bar_control = 50021;
inline constexpr CONTROLTYPEID custom_control = 50025;
inline constexpr CONTROLTYPEID group_control = 50026;
inline constexpr CONTROLTYPEID window_control = 50032;
inline constexpr CONTROLTYPEID pane_control = 50033;

inline constexpr EVENTID structure_changed_event = 20002;
inline constexpr EVENTID focus_changed_event = 20005;
inline constexpr EVENTID live_region_changed_event = 20024;

// The object id of WM_GETOBJECT with which UI Automation asks a window for its provider.
inline constexpr LONG root_object_id = -25;
// The first part of a runtime id: the rest is ours, unique within the window.
inline constexpr int append_runtime_id = 3;

inline constexpr HRESULT element_not_enabled = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT element_not_available = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT invalid_operation = static_cast<HRESULT>(0x80131509);

enum class ToggleState : int {
    Off = 0,
    On = 1,
    Indeterminate = 2,
};
enum class ExpandCollapseState : int {
    Collapsed = 0,
    Expanded = 1,
    PartiallyExpanded = 2,
    LeafNode = 3,
};
enum class StructureChange : int {
    ChildAdded = 0,
    ChildRemoved = 1,
    ChildrenInvalidated = 2,
};
enum class NotificationKind : int {
    Other = 4,
};
enum class NotificationProcessing : int {
    ImportantMostRecent = 1,
    MostRecent = 3,
};
enum class TextUnit : int {
    Character = 0,
    Format = 1,
    Word = 2,
    Line = 3,
    Paragraph = 4,
    Page = 5,
    Document = 6,
};
enum class TextEndpoint : int {
    Start = 0,
    End = 1,
};
enum class SupportedTextSelection : int {
    None = 0,
    Single = 1,
};

// UiaPoint, which MinGW lacks: screen pixels.
struct ScreenPoint {
    double x;
    double y;
};

// ---- Pattern interfaces

struct IInvokeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
struct IToggleProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* state) = 0;
};
struct IExpandCollapseProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* state) = 0;
};
struct ISelectionItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** container) = 0;
};
struct IValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};
struct IScrollItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView() = 0;
};

struct ITextRangeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** clone) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(
        TextEndpoint endpoint, ITextRangeProvider* target, TextEndpoint target_endpoint, int* compared)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(
        TEXTATTRIBUTEID attribute, VARIANT value, BOOL backward, ITextRangeProvider** found)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case, ITextRangeProvider** found)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextEndpoint endpoint, TextUnit unit, int count, int* moved)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(
        TextEndpoint endpoint, ITextRangeProvider* target, TextEndpoint target_endpoint)
        = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) = 0;
};
struct ITextProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child, ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(ScreenPoint point, ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** range) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* supported) = 0;
};

extern IID const iid_invoke_provider;
extern IID const iid_toggle_provider;
extern IID const iid_expand_collapse_provider;
extern IID const iid_selection_item_provider;
extern IID const iid_value_provider;
extern IID const iid_scroll_item_provider;
extern IID const iid_text_provider;
extern IID const iid_text_range_provider;

// ---- Functions, looked up at run time

struct Api {
    LRESULT(WINAPI* return_raw_element_provider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* host_provider_from_hwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    BOOL(WINAPI* clients_are_listening)() = nullptr;
    HRESULT(WINAPI* raise_automation_event)(IRawElementProviderSimple*, EVENTID) = nullptr;
    HRESULT(WINAPI* raise_property_changed_event)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
    HRESULT(WINAPI* raise_structure_changed_event)(IRawElementProviderSimple*, int, int*, int) = nullptr;
    // Missing before Windows 10 1709, and under Wine.
    HRESULT(WINAPI* raise_notification_event)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
};
// Null members for what the system lacks; all null without uiautomationcore.dll.
Api const& api();

// ---- Providers

// The provider of a window's node (the fragment root when `node` is the window's own). `hwnd`
// may be null for windows without one (tests).
ComPtr<IRawElementProviderSimple> make_provider(std::shared_ptr<WindowA11y> const& window, HWND hwnd, A11yNodeId node);
ComPtr<IRawElementProviderSimple> make_root_provider(std::shared_ptr<WindowA11y> const& window, HWND hwnd);

// Raises a window's events for UI Automation clients.
std::unique_ptr<A11yEventSink> make_event_sink(HWND hwnd);

// Connects a window on screen: its events go to clients, and its tree is built while the system
// says that clients listen.
void attach(Window& window, HWND hwnd);
// WM_GETOBJECT: the window's root provider when UI Automation asks for it, else nothing (the
// message goes on to the default handling).
std::optional<LRESULT> answer_get_object(Window& window, HWND hwnd, WPARAM wparam, LPARAM lparam);
// WM_DESTROY: UI Automation lets go of the window's providers.
void detach(HWND hwnd);

} // namespace vumo::gui::uia
