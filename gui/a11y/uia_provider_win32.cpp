#include "gui/a11y/uia.h"
#include "gui/window/window.h"
#include "platform/com_object.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <oleauto.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

namespace vumo::gui::uia {

IID const iid_invoke_provider = { 0x54fcb24b, 0xe18e, 0x47a2, { 0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2 } };
IID const iid_toggle_provider = { 0x56d00bd0, 0xc4f4, 0x433c, { 0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92 } };
IID const iid_expand_collapse_provider
    = { 0xd847d3a5, 0xcab0, 0x4a98, { 0x8c, 0x32, 0xec, 0xb4, 0x5c, 0x59, 0xad, 0x24 } };
IID const iid_selection_item_provider
    = { 0x2acad808, 0xb2d4, 0x452d, { 0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2 } };
IID const iid_value_provider = { 0xc7935180, 0x6fb3, 0x4201, { 0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a } };
IID const iid_scroll_item_provider = { 0x2360c714, 0x4bf1, 0x4b26, { 0xba, 0x65, 0x9b, 0x21, 0x31, 0x61, 0x27, 0xeb } };
IID const iid_text_provider = { 0x3589c92c, 0x63f3, 0x4367, { 0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2 } };
IID const iid_text_range_provider = { 0x5347ad7b, 0xc355, 0x46f8, { 0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63 } };

namespace {

BSTR make_bstr(std::string_view text)
{
    std::wstring const wide = to_wide_nul(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

VARIANT bstr_variant(std::string_view text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = make_bstr(text);
    return v;
}
VARIANT int_variant(int value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT bool_variant(bool value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

CONTROLTYPEID control_type(Role role)
{
    switch (role) {
    case Role::Button:
    case Role::Switch:
        return button_control;
    case Role::Link:
        return hyperlink_control;
    case Role::CheckBox:
        return check_box_control;
    case Role::Menu:
        return menu_control;
    case Role::MenuItem:
        return menu_item_control;
    case Role::List:
    case Role::ListBox:
        return list_control;
    case Role::ListItem:
    case Role::ListBoxOption:
        return list_item_control;
    case Role::Tab:
        return tab_item_control;
    case Role::TabList:
        return tab_control;
    case Role::Dialog:
    case Role::AlertDialog:
        return window_control;
    case Role::TextInput:
    case Role::PasswordInput:
        return edit_control;
    case Role::TextRun:
    case Role::Label:
        return text_control;
    case Role::Image:
        return image_control;
    case Role::ScrollView:
        return pane_control;
    case Role::Toolbar:
        return tool_bar_control;
    case Role::Group:
        return group_control;
    case Role::None:
        return custom_control;
    }
    return custom_control;
}

// Roles that UI Automation has no control type of their own for say what they are in words.
std::optional<std::string_view> localized_control_type(Role role)
{
    switch (role) {
    case Role::Switch:
        return "toggle switch";
    case Role::AlertDialog:
        return "alert";
    case Role::Dialog:
        return "dialog";
    default:
        return std::nullopt;
    }
}

bool is_text_field(A11yNode const& node)
{
    return node.data.role == Role::TextInput || node.data.role == Role::PasswordInput;
}

// What a pattern asks of a node.
bool supports(A11yNode const& node, PATTERNID pattern)
{
    A11y const& d = node.data;
    bool const item = d.role == Role::ListItem || d.role == Role::ListBoxOption || d.role == Role::Tab;
    switch (pattern) {
    case invoke_pattern: {
        // A disabled button still is one: it answers that it is not enabled.
        bool const clickable = d.role == Role::Button || d.role == Role::Link || d.role == Role::MenuItem;
        return (node.default_action || clickable) && !d.toggled && !d.expanded && !item;
    }
    case toggle_pattern:
        return d.toggled.has_value();
    case expand_collapse_pattern:
        return d.expanded.has_value() || d.actions.expand || d.actions.collapse;
    case selection_item_pattern:
        return d.selected.has_value() || item;
    case value_pattern:
        return d.value.has_value() || is_text_field(node);
    case text_pattern:
        return is_text_field(node);
    case scroll_item_pattern:
        return node.scroller.has_value();
    default:
        return false;
    }
}

// The text of a field: its text run's, else its own value.
std::string_view field_text(A11yTree const& tree, A11yNode const& node)
{
    for (A11yNodeId child : node.children)
        if (auto const* run = tree.find(child); run && run->data.role == Role::TextRun)
            return run->data.value ? run->data.value->view() : std::string_view();
    return node.data.value ? node.data.value->view() : std::string_view();
}

// Characters (Unicode scalar values) of UTF-8 text to UTF-16 units: what UI Automation counts.
size_t utf16_offset(std::string_view text, uint64_t characters)
{
    size_t units = 0;
    uint64_t seen = 0;
    for (size_t i = 0; i < text.size() && seen < characters; ++i) {
        auto const byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        units += byte >= 0xF0 ? 2 : 1;
        ++seen;
    }
    return units;
}

class NodeProvider;

// The field's text in a range's method, or the error for a field that is gone.
#define VUMO_TRY_TEXT()                   \
    __extension__({                       \
        auto text_ = read_text();         \
        if (!text_)                       \
            return element_not_available; \
        std::move(*text_);                \
    })

SAFEARRAY* runtime_id(A11yNodeId id)
{
    int const parts[] = { append_runtime_id, static_cast<int>(id & 0xffffffffu), static_cast<int>(id >> 32) };
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 3);
    if (!array)
        return nullptr;
    for (LONG i = 0; i < 3; ++i)
        SafeArrayPutElement(array, &i, const_cast<int*>(&parts[i]));
    return array;
}

// A span of a field's text, in UTF-16 units. It reads the field's text afresh on every call: the
// field may have changed since the client got the range.
class TextRange final : public ComObject<ITextRangeProvider, iid_text_range_provider> {
public:
    TextRange(std::weak_ptr<WindowA11y> window, HWND hwnd, A11yNodeId node, size_t start, size_t end)
        : m_window(std::move(window))
        , m_hwnd(hwnd)
        , m_node(node)
        , m_start(start)
        , m_end(end)
    {
    }

    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** clone) override
    {
        if (!clone)
            return E_POINTER;
        *clone = new TextRange(m_window, m_hwnd, m_node, m_start, m_end);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* other, BOOL* same) override
    {
        auto const* range = from(other);
        if (!range || !same)
            return E_INVALIDARG;
        *same = range->m_node == m_node && range->m_start == m_start && range->m_end == m_end;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompareEndpoints(
        TextEndpoint endpoint, ITextRangeProvider* target, TextEndpoint target_endpoint, int* compared) override
    {
        auto const* range = from(target);
        if (!range || !compared || range->m_node != m_node)
            return E_INVALIDARG;
        auto const a = static_cast<long long>(point(endpoint));
        auto const b = static_cast<long long>(range->point(target_endpoint));
        *compared = a < b ? -1 : a > b ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override
    {
        std::wstring const text = VUMO_TRY_TEXT();
        clamp(text.size());
        if (unit == TextUnit::Character) {
            if (m_start < text.size()) {
                bool const pair = IS_HIGH_SURROGATE(text[m_start]) && m_start + 1 < text.size();
                m_end = m_start + (pair ? 2 : 1);
            } else {
                m_end = m_start;
            }
        } else if (unit == TextUnit::Word) {
            auto const space = [&](size_t i) { return iswspace(text[i]) != 0; };
            size_t start = m_start;
            while (start > 0 && !space(start - 1))
                --start;
            size_t end = m_start;
            while (end < text.size() && !space(end))
                ++end;
            while (end < text.size() && space(end))
                ++end;
            m_start = start;
            m_end = end;
        } else {
            // One line: a field holds one paragraph and one page.
            m_start = 0;
            m_end = text.size();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL, ITextRangeProvider** found) override
    {
        if (!found)
            return E_POINTER;
        *found = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindText(
        BSTR wanted, BOOL backward, BOOL ignore_case, ITextRangeProvider** found) override
    {
        if (!found || !wanted)
            return E_INVALIDARG;
        *found = nullptr;
        std::wstring text = VUMO_TRY_TEXT();
        clamp(text.size());
        std::wstring needle(wanted, SysStringLen(wanted));
        if (ignore_case) {
            CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
            CharLowerBuffW(needle.data(), static_cast<DWORD>(needle.size()));
        }
        std::wstring_view const span = std::wstring_view(text).substr(m_start, m_end - m_start);
        size_t const at = backward ? span.rfind(needle) : span.find(needle);
        if (at != std::wstring_view::npos)
            *found = new TextRange(m_window, m_hwnd, m_node, m_start + at, m_start + at + needle.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) override
    {
        if (!rectangles)
            return E_POINTER;
        *rectangles = SafeArrayCreateVector(VT_R8, 0, 0);
        return *rectangles ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) override;
    HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        std::wstring const text = VUMO_TRY_TEXT();
        clamp(text.size());
        size_t length = m_end - m_start;
        if (max_length >= 0)
            length = std::min(length, static_cast<size_t>(max_length));
        *out = SysAllocStringLen(text.data() + m_start, static_cast<UINT>(length));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) override
    {
        if (!moved)
            return E_POINTER;
        std::wstring const text = VUMO_TRY_TEXT();
        clamp(text.size());
        *moved = 0;
        if (count == 0)
            return S_OK;
        bool const degenerate = m_start == m_end;
        if (unit == TextUnit::Character) {
            size_t at = m_start;
            *moved = step(text, at, count);
            m_start = m_end = at;
            if (!degenerate)
                ExpandToEnclosingUnit(unit);
        } else {
            // The whole text is one unit of every larger kind: moving lands on one of its ends.
            size_t const at = count > 0 ? text.size() : 0;
            *moved = at != m_start ? (count > 0 ? 1 : -1) : 0;
            m_start = m_end = at;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextEndpoint endpoint, TextUnit unit, int count, int* moved) override
    {
        if (!moved)
            return E_POINTER;
        std::wstring const text = VUMO_TRY_TEXT();
        clamp(text.size());
        size_t at = point(endpoint);
        if (unit == TextUnit::Character) {
            *moved = step(text, at, count);
        } else {
            size_t const to = count > 0 ? text.size() : count < 0 ? 0 : at;
            *moved = to != at ? (count > 0 ? 1 : -1) : 0;
            at = to;
        }
        set_point(endpoint, at);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByRange(
        TextEndpoint endpoint, ITextRangeProvider* target, TextEndpoint target_endpoint) override
    {
        auto const* range = from(target);
        if (!range || range->m_node != m_node)
            return E_INVALIDARG;
        set_point(endpoint, range->point(target_endpoint));
        return S_OK;
    }
    // Moving the field's selection needs the field's text input, which this range cannot reach.
    HRESULT STDMETHODCALLTYPE Select() override { return invalid_operation; }
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return invalid_operation; }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return invalid_operation; }
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL) override
    {
        auto window = m_window.lock();
        if (!window || !window->scroll_into_view(m_node))
            return element_not_available;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) override
    {
        if (!children)
            return E_POINTER;
        *children = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        return *children ? S_OK : E_OUTOFMEMORY;
    }

    size_t start() const { return m_start; }
    size_t end() const { return m_end; }

private:
    std::optional<std::wstring> read_text() const
    {
        auto window = m_window.lock();
        if (!window)
            return std::nullopt;
        A11yNode const* node = window->tree().find(m_node);
        if (!node)
            return std::nullopt;
        std::wstring text = to_wide_nul(field_text(window->tree(), *node));
        return text;
    }
    static TextRange const* from(ITextRangeProvider* range)
    {
        // Only ranges of ours reach here: clients get ranges from the provider that made them.
        return range ? static_cast<TextRange const*>(range) : nullptr;
    }
    size_t point(TextEndpoint endpoint) const { return endpoint == TextEndpoint::Start ? m_start : m_end; }
    void set_point(TextEndpoint endpoint, size_t at)
    {
        if (endpoint == TextEndpoint::Start) {
            m_start = at;
            m_end = std::max(m_end, at);
        } else {
            m_end = at;
            m_start = std::min(m_start, at);
        }
    }
    void clamp(size_t size)
    {
        m_end = std::min(m_end, size);
        m_start = std::min(m_start, m_end);
    }
    // Moves `at` by whole characters (a surrogate pair is one), as far as the text allows.
    static int step(std::wstring const& text, size_t& at, int count)
    {
        int moved = 0;
        while (count > 0 && at < text.size()) {
            at += IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() ? 2 : 1;
            --count;
            ++moved;
        }
        while (count < 0 && at > 0) {
            at -= at >= 2 && IS_LOW_SURROGATE(text[at - 1]) && IS_HIGH_SURROGATE(text[at - 2]) ? 2 : 1;
            ++count;
            --moved;
        }
        return moved;
    }

    std::weak_ptr<WindowA11y> m_window;
    HWND m_hwnd;
    A11yNodeId m_node;
    size_t m_start;
    size_t m_end;
};

class NodeProvider final
    : public ComObject<IRawElementProviderSimple, IID_IRawElementProviderSimple>
    , public IRawElementProviderFragment
    , public IRawElementProviderFragmentRoot
    , public IInvokeProvider
    , public IToggleProvider
    , public IExpandCollapseProvider
    , public ISelectionItemProvider
    , public IValueProvider
    , public IScrollItemProvider
    , public ITextProvider {
public:
    NodeProvider(std::weak_ptr<WindowA11y> window, HWND hwnd, A11yNodeId node, bool root)
        : m_window(std::move(window))
        , m_hwnd(hwnd)
        , m_node(node)
        , m_root(root)
    {
    }

    // ---- IUnknown, once for every interface
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IRawElementProviderSimple)
            *out = static_cast<IRawElementProviderSimple*>(this);
        else if (iid == IID_IRawElementProviderFragment)
            *out = static_cast<IRawElementProviderFragment*>(this);
        else if (iid == IID_IRawElementProviderFragmentRoot && m_root)
            *out = static_cast<IRawElementProviderFragmentRoot*>(this);
        else if (iid == iid_invoke_provider)
            *out = static_cast<IInvokeProvider*>(this);
        else if (iid == iid_toggle_provider)
            *out = static_cast<IToggleProvider*>(this);
        else if (iid == iid_expand_collapse_provider)
            *out = static_cast<IExpandCollapseProvider*>(this);
        else if (iid == iid_selection_item_provider)
            *out = static_cast<ISelectionItemProvider*>(this);
        else if (iid == iid_value_provider)
            *out = static_cast<IValueProvider*>(this);
        else if (iid == iid_scroll_item_provider)
            *out = static_cast<IScrollItemProvider*>(this);
        else if (iid == iid_text_provider)
            *out = static_cast<ITextProvider*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    // ---- IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        if (!options)
            return E_POINTER;
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            if (supports(node, pattern))
                *out = static_cast<IRawElementProviderSimple*>(this), AddRef();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            *out = property_value(window, node, property);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override
    {
        if (!host)
            return E_POINTER;
        *host = nullptr;
        // The window's own node stands on the window: the system describes the window itself.
        if (m_root && m_hwnd && api().host_provider_from_hwnd)
            return api().host_provider_from_hwnd(m_hwnd, host);
        return S_OK;
    }

    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            A11yTree const& tree = window.tree();
            std::optional<A11yNodeId> to;
            A11yNode const* parent = node.parent ? tree.find(node.parent) : nullptr;
            switch (direction) {
            case NavigateDirection_Parent:
                if (parent)
                    to = parent->id;
                break;
            case NavigateDirection_NextSibling:
            case NavigateDirection_PreviousSibling:
                if (parent) {
                    auto const& siblings = parent->children;
                    auto const it = std::find(siblings.begin(), siblings.end(), node.id);
                    if (direction == NavigateDirection_NextSibling && it != siblings.end() && it + 1 != siblings.end())
                        to = *(it + 1);
                    if (direction == NavigateDirection_PreviousSibling && it != siblings.end()
                        && it != siblings.begin())
                        to = *(it - 1);
                }
                break;
            case NavigateDirection_FirstChild:
                if (!node.children.empty())
                    to = node.children.front();
                break;
            case NavigateDirection_LastChild:
                if (!node.children.empty())
                    to = node.children.back();
                break;
            }
            if (to)
                *out = fragment(window, *to);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The window's node takes the window's own id from its host.
        if (m_root)
            return S_OK;
        return with_node([&](WindowA11y&, A11yNode const&) -> HRESULT {
            *out = runtime_id(m_node);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override
    {
        if (!out)
            return E_POINTER;
        *out = {};
        if (m_root && m_hwnd)
            return S_OK; // the host gives the window's rectangle
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            *out = screen_rect(window, node.bounds);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override
    {
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            if (node.data.disabled)
                return element_not_enabled;
            return window.focus(node.id) ? S_OK : invalid_operation;
        });
    }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const&) -> HRESULT {
            auto* root = new NodeProvider(m_window, m_hwnd, window.tree().root_id(), true);
            *out = static_cast<IRawElementProviderFragmentRoot*>(root);
            return S_OK;
        });
    }

    // ---- IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const&) -> HRESULT {
            Point const at = client_point(window, x, y);
            *out = fragment(window, window.tree().node_at(at));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const&) -> HRESULT {
            if (auto focused = window.tree().focused())
                *out = fragment(window, *focused);
            return S_OK;
        });
    }

    // ---- Patterns
    HRESULT STDMETHODCALLTYPE Invoke() override { return act(invoke_pattern); }
    HRESULT STDMETHODCALLTYPE Toggle() override { return act(toggle_pattern); }
    HRESULT STDMETHODCALLTYPE get_ToggleState(ToggleState* out) override
    {
        if (!out)
            return E_POINTER;
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            *out = toggle_state(node.data.toggled.value_or(Toggled::False));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Expand() override { return expand_or_collapse(true); }
    HRESULT STDMETHODCALLTYPE Collapse() override { return expand_or_collapse(false); }
    HRESULT STDMETHODCALLTYPE get_ExpandCollapseState(ExpandCollapseState* out) override
    {
        if (!out)
            return E_POINTER;
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            *out = expand_state(node);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Select() override
    {
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            // Choosing the chosen item again changes nothing.
            if (node.data.selected.value_or(false))
                return S_OK;
            return act(selection_item_pattern);
        });
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return Select(); }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override
    {
        // One item is chosen at a time: it stays chosen until another one is.
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            return node.data.selected.value_or(false) ? invalid_operation : S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override
    {
        if (!out)
            return E_POINTER;
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            *out = node.data.selected.value_or(false);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            if (node.parent)
                *out = new NodeProvider(m_window, m_hwnd, node.parent, node.parent == window.tree().root_id());
            return S_OK;
        });
    }
    // Values change through the element's own input, not through clients.
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR) override
    {
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            return node.data.disabled ? element_not_enabled : invalid_operation;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            *out = make_bstr(value_of(window, node));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override
    {
        if (!out)
            return E_POINTER;
        *out = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ScrollIntoView() override
    {
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            return window.scroll_into_view(node.id) ? S_OK : element_not_available;
        });
    }
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            std::vector<ComPtr<ITextRangeProvider>> ranges;
            if (auto const selection = node.data.text_selection) {
                std::string_view const text = field_text(window.tree(), node);
                size_t const a = utf16_offset(text, selection->anchor);
                size_t const b = utf16_offset(text, selection->focus);
                ranges.push_back(ComPtr<ITextRangeProvider>::adopt(
                    new TextRange(m_window, m_hwnd, node.id, std::min(a, b), std::max(a, b))));
            }
            *out = range_array(ranges);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            std::vector<ComPtr<ITextRangeProvider>> ranges;
            ranges.push_back(document_range(window, node));
            *out = range_array(ranges);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*, ITextRangeProvider** out) override
    {
        return get_DocumentRange(out);
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(ScreenPoint, ITextRangeProvider** out) override
    {
        // Without hit testing of the field's text here, the point falls at its start.
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y&, A11yNode const& node) -> HRESULT {
            *out = new TextRange(m_window, m_hwnd, node.id, 0, 0);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            auto range = document_range(window, node);
            *out = range.get();
            (*out)->AddRef();
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* out) override
    {
        if (!out)
            return E_POINTER;
        *out = SupportedTextSelection::Single;
        return S_OK;
    }

    static ToggleState toggle_state(Toggled toggled)
    {
        switch (toggled) {
        case Toggled::True:
            return ToggleState::On;
        case Toggled::Mixed:
            return ToggleState::Indeterminate;
        case Toggled::False:
            break;
        }
        return ToggleState::Off;
    }
    static ExpandCollapseState expand_state(A11yNode const& node)
    {
        if (!node.data.expanded)
            return ExpandCollapseState::LeafNode;
        return *node.data.expanded ? ExpandCollapseState::Expanded : ExpandCollapseState::Collapsed;
    }

private:
    template<class F> HRESULT with_node(F&& f)
    {
        auto window = m_window.lock();
        if (!window || !window->window())
            return element_not_available;
        A11yNode const* node = window->tree().find(m_node);
        if (!node)
            return element_not_available;
        return f(*window, *node);
    }

    // A pattern's action is the element's click.
    HRESULT act(PATTERNID pattern)
    {
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            if (!supports(node, pattern) && pattern != selection_item_pattern)
                return invalid_operation;
            if (node.data.disabled)
                return element_not_enabled;
            return window.invoke(node.id) ? S_OK : invalid_operation;
        });
    }
    HRESULT expand_or_collapse(bool expand)
    {
        return with_node([&](WindowA11y& window, A11yNode const& node) -> HRESULT {
            if (!node.data.expanded)
                return invalid_operation;
            if (*node.data.expanded == expand)
                return S_OK;
            if (node.data.disabled)
                return element_not_enabled;
            return window.invoke(node.id) ? S_OK : invalid_operation;
        });
    }

    IRawElementProviderFragment* fragment(WindowA11y& window, A11yNodeId id) const
    {
        auto* provider = new NodeProvider(m_window, m_hwnd, id, id == window.tree().root_id());
        return static_cast<IRawElementProviderFragment*>(provider);
    }

    ComPtr<ITextRangeProvider> document_range(WindowA11y& window, A11yNode const& node) const
    {
        size_t const size = to_wide_nul(field_text(window.tree(), node)).size();
        return ComPtr<ITextRangeProvider>::adopt(new TextRange(m_window, m_hwnd, node.id, 0, size));
    }

    static SAFEARRAY* range_array(std::vector<ComPtr<ITextRangeProvider>> const& ranges)
    {
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(ranges.size()));
        if (!array)
            return nullptr;
        for (LONG i = 0; i < static_cast<LONG>(ranges.size()); ++i) {
            // SafeArrayPutElement takes its own reference.
            IUnknown* unknown = ranges[static_cast<size_t>(i)].get();
            SafeArrayPutElement(array, &i, unknown);
        }
        return array;
    }

    std::string value_of(WindowA11y& window, A11yNode const& node) const
    {
        if (is_text_field(node))
            return std::string(field_text(window.tree(), node));
        return node.data.value ? node.data.value->to_string() : std::string();
    }

    VARIANT property_value(WindowA11y& window, A11yNode const& node, PROPERTYID property) const
    {
        A11y const& d = node.data;
        VARIANT none;
        VariantInit(&none);
        switch (property) {
        case control_type_property:
            return int_variant(node.id == window.tree().root_id() ? window_control : control_type(d.role));
        case localized_control_type_property:
            if (auto text = localized_control_type(d.role))
                return bstr_variant(*text);
            return none;
        case name_property:
            return bstr_variant(node.name());
        case help_text_property:
        case full_description_property:
            return d.description ? bstr_variant(d.description->view()) : none;
        case accelerator_key_property:
            return d.shortcut ? bstr_variant(d.shortcut->view()) : none;
        case is_enabled_property:
            return bool_variant(!d.disabled);
        case is_keyboard_focusable_property:
            return bool_variant(node.focus.has_value() && !d.disabled);
        case has_keyboard_focus_property:
            return bool_variant(window.tree().focused() == node.id);
        case is_control_element_property:
        case is_content_element_property:
            return bool_variant(true);
        case is_password_property:
            return bool_variant(d.role == Role::PasswordInput);
        case process_id_property:
            return int_variant(static_cast<int>(GetCurrentProcessId()));
        case framework_id_property:
            return bstr_variant("Vumo");
        case position_in_set_property:
            return d.pos_in_set ? int_variant(static_cast<int>(*d.pos_in_set)) : none;
        case size_of_set_property:
            return d.set_size ? int_variant(static_cast<int>(*d.set_size)) : none;
        case live_setting_property:
            return int_variant(static_cast<int>(d.live));
        case toggle_state_property:
            return d.toggled ? int_variant(static_cast<int>(toggle_state(*d.toggled))) : none;
        case expand_collapse_state_property:
            return d.expanded ? int_variant(static_cast<int>(expand_state(node))) : none;
        case selection_item_is_selected_property:
            return supports(node, selection_item_pattern) ? bool_variant(d.selected.value_or(false)) : none;
        case value_value_property:
            return supports(node, value_pattern) ? bstr_variant(value_of(window, node)) : none;
        case value_is_read_only_property:
            return supports(node, value_pattern) ? bool_variant(true) : none;
        default:
            return none;
        }
    }

    Point client_point(WindowA11y& window, double x, double y) const
    {
        POINT at { static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y)) };
        if (m_hwnd)
            ScreenToClient(m_hwnd, &at);
        float const scale = window.window()->scale_factor();
        return { static_cast<float>(at.x) / scale, static_cast<float>(at.y) / scale };
    }
    UiaRect screen_rect(WindowA11y& window, Bounds bounds) const
    {
        POINT origin { 0, 0 };
        if (m_hwnd)
            ClientToScreen(m_hwnd, &origin);
        double const scale = window.window()->scale_factor();
        return { origin.x + bounds.left() * scale, origin.y + bounds.top() * scale, bounds.width() * scale,
            bounds.height() * scale };
    }

    std::weak_ptr<WindowA11y> m_window;
    HWND m_hwnd;
    A11yNodeId m_node;
    bool m_root;
};

HRESULT TextRange::GetEnclosingElement(IRawElementProviderSimple** element)
{
    if (!element)
        return E_POINTER;
    *element = nullptr;
    auto window = m_window.lock();
    if (!window || !window->tree().find(m_node))
        return element_not_available;
    *element = new NodeProvider(m_window, m_hwnd, m_node, m_node == window->tree().root_id());
    return S_OK;
}

} // namespace

ComPtr<IRawElementProviderSimple> make_provider(std::shared_ptr<WindowA11y> const& window, HWND hwnd, A11yNodeId node)
{
    bool const root = node == window->tree().root_id() || node == GlobalElementId::root().value;
    return ComPtr<IRawElementProviderSimple>::adopt(new NodeProvider(window, hwnd, node, root));
}

ComPtr<IRawElementProviderSimple> make_root_provider(std::shared_ptr<WindowA11y> const& window, HWND hwnd)
{
    return ComPtr<IRawElementProviderSimple>::adopt(
        new NodeProvider(window, hwnd, GlobalElementId::root().value, true));
}

} // namespace vumo::gui::uia
