#include "gui/a11y/uia.h"
#include "gui/render/d2d/d2d_renderer.h"
#include "gui/window/window.h"
#include "platform/com_ptr.h"
#include "platform/log.h"
#include "platform/system_dll.h"
#include "platform/utf.h"

#include <oleauto.h>

#include <variant>

namespace vumo::gui::uia {
namespace {

template<class F> void resolve(char const* name, F& slot)
{
    slot = reinterpret_cast<F>(system_dll_function("uiautomationcore.dll", name));
}

Api load_api()
{
    Api api;
    if (!system_dll_available("uiautomationcore.dll")) {
        VUMO_LOG_WARN("a11y", "uiautomationcore.dll did not load: no UI Automation");
        return api;
    }
    resolve("UiaReturnRawElementProvider", api.return_raw_element_provider);
    resolve("UiaHostProviderFromHwnd", api.host_provider_from_hwnd);
    resolve("UiaClientsAreListening", api.clients_are_listening);
    resolve("UiaRaiseAutomationEvent", api.raise_automation_event);
    resolve("UiaRaiseAutomationPropertyChangedEvent", api.raise_property_changed_event);
    // Wine exports it as a stub that ends the process when called: clients there learn of new
    // children by asking again.
    if (!running_under_wine())
        resolve("UiaRaiseStructureChangedEvent", api.raise_structure_changed_event);
    resolve("UiaRaiseNotificationEvent", api.raise_notification_event);
    if (!api.raise_notification_event)
        VUMO_LOG_INFO("a11y", "no UiaRaiseNotificationEvent: live regions announce by their change event only");
    return api;
}

// A property change as UI Automation names it, with its old and new values.
struct PropertyChange {
    PROPERTYID id;
    VARIANT old_value;
    VARIANT new_value;
};

VARIANT to_variant(A11yProperty property, A11yValue const& value)
{
    VARIANT v;
    VariantInit(&v);
    if (auto const* text = std::get_if<SharedString>(&value)) {
        std::wstring const wide = to_wide_nul(text->view());
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    } else if (auto const* flag = std::get_if<bool>(&value)) {
        if (property == A11yProperty::Expanded) {
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(*flag ? ExpandCollapseState::Expanded : ExpandCollapseState::Collapsed);
        } else {
            // "Disabled" goes out as "enabled".
            bool const on = property == A11yProperty::Disabled ? !*flag : *flag;
            v.vt = VT_BOOL;
            v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
        }
    } else if (auto const* toggled = std::get_if<Toggled>(&value)) {
        v.vt = VT_I4;
        v.lVal = *toggled == Toggled::True ? 1 : *toggled == Toggled::Mixed ? 2 : 0;
    }
    return v;
}

PROPERTYID property_id(A11yProperty property)
{
    switch (property) {
    case A11yProperty::Name:
        return name_property;
    case A11yProperty::Description:
        return full_description_property;
    case A11yProperty::Value:
        return value_value_property;
    case A11yProperty::Toggled:
        return toggle_state_property;
    case A11yProperty::Selected:
        return selection_item_is_selected_property;
    case A11yProperty::Expanded:
        return expand_collapse_state_property;
    case A11yProperty::Disabled:
        return is_enabled_property;
    }
    return name_property;
}

class EventSink final : public A11yEventSink {
public:
    explicit EventSink(HWND hwnd)
        : m_hwnd(hwnd)
    {
    }

    void raise(WindowA11y& window, A11yEvent const& event) override
    {
        Api const& uia = api();
        std::shared_ptr<WindowA11y> handle;
        if (Window* w = window.window())
            handle = w->a11y_handle();
        if (!handle)
            return;
        HRESULT hr = S_OK;
        if (auto const* focus = std::get_if<A11yFocusEvent>(&event)) {
            if (uia.raise_automation_event)
                hr = uia.raise_automation_event(make_provider(handle, m_hwnd, focus->node).get(), focus_changed_event);
        } else if (auto const* change = std::get_if<A11yPropertyEvent>(&event)) {
            if (uia.raise_property_changed_event) {
                OwnedVariant const old_value(to_variant(change->property, change->old_value));
                OwnedVariant const new_value(to_variant(change->property, change->new_value));
                hr = uia.raise_property_changed_event(make_provider(handle, m_hwnd, change->node).get(),
                    property_id(change->property), old_value.get(), new_value.get());
            }
        } else if (auto const* structure = std::get_if<A11yStructureEvent>(&event)) {
            if (uia.raise_structure_changed_event) {
                // The runtime id of the node whose children changed.
                int id[] = { append_runtime_id, static_cast<int>(structure->node & 0xffffffffu),
                    static_cast<int>(structure->node >> 32) };
                hr = uia.raise_structure_changed_event(make_provider(handle, m_hwnd, structure->node).get(),
                    static_cast<int>(StructureChange::ChildrenInvalidated), id, 3);
            }
        } else if (auto const* live = std::get_if<A11yLiveRegionEvent>(&event)) {
            auto provider = make_provider(handle, m_hwnd, live->node);
            if (uia.raise_automation_event)
                hr = uia.raise_automation_event(provider.get(), live_region_changed_event);
            // Narrators that do not follow live regions read notifications.
            if (uia.raise_notification_event) {
                std::wstring const text = to_wide_nul(live->text.view());
                UniqueBstr const display(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
                UniqueBstr const activity(SysAllocString(L"vumo-live-region"));
                auto const processing = live->live == Live::Assertive ? NotificationProcessing::ImportantMostRecent
                                                                      : NotificationProcessing::MostRecent;
                uia.raise_notification_event(provider.get(), static_cast<int>(NotificationKind::Other),
                    static_cast<int>(processing), display.get(), activity.get());
            }
        }
        if (FAILED(hr))
            VUMO_LOG_DEBUG("a11y", "raising {} failed: {:#x}", describe(event), static_cast<uint32_t>(hr));
    }

private:
    HWND m_hwnd;
};

} // namespace

Api const& api()
{
    static Api const loaded = load_api();
    return loaded;
}

std::unique_ptr<A11yEventSink> make_event_sink(HWND hwnd) { return std::make_unique<EventSink>(hwnd); }

void attach(Window& window, HWND hwnd)
{
    WindowA11y& a11y = window.a11y();
    a11y.set_sink(make_event_sink(hwnd));
    if (auto listening = api().clients_are_listening)
        a11y.set_listening_query([listening] { return listening() != FALSE; });
}

std::optional<LRESULT> answer_get_object(Window& window, HWND hwnd, WPARAM wparam, LPARAM lparam)
{
    if (static_cast<LONG>(lparam) != root_object_id || !api().return_raw_element_provider)
        return std::nullopt;
    window.a11y().note_client_request();
    auto provider = make_root_provider(window.a11y_handle(), hwnd);
    return api().return_raw_element_provider(hwnd, wparam, lparam, provider.get());
}

void detach(HWND hwnd)
{
    if (api().return_raw_element_provider)
        api().return_raw_element_provider(hwnd, 0, 0, nullptr);
}

} // namespace vumo::gui::uia
