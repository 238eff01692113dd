#include "platform/environment.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/shell_window.h"

#include <fmt/format.h>

#include <windows.h>

#include <exdisp.h>
#include <inspectable.h>
#include <oaidl.h>
#include <objbase.h>
#include <servprov.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>

namespace vumo {

namespace {

constexpr char const* log_target = "vumo_platform::windows::openinfolder::com";
// SVSI_SELECT, the edit bit, SVSI_ENSUREVISIBLE and SVSI_FOCUSED: the flags that ask for an item.
constexpr UINT selecting_flags = 0x1B;

// COM callers written in C may pass null where C++ sees a reference; the check must survive the
// compiler's belief that references are never null.
[[gnu::noinline]] bool is_null_address(void const* p) { return p == nullptr; }

ComFailure failure_with_error_info(HRESULT code)
{
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.put()) != S_OK)
        info.reset();
    return { code, std::move(info) };
}

BSTR new_bstr(std::string_view text)
{
    std::wstring const wide = to_wide_nul(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

class ShellWindowObject final
    : public IInspectable
    , public IWebBrowserApp
    , public IServiceProvider
    , public IShellView
    , public IFolderView {
public:
    ShellWindowObject(HWND window, PIDLIST_ABSOLUTE folder, std::shared_ptr<ShellWindowSelections> selections,
        SelectionHandler handler)
        : m_folder(folder)
        , m_state { window, folder, std::move(selections) }
        , m_handler(std::move(handler))
    {
        // The marshaler makes the object callable directly from every apartment.
        if (FAILED(CoCreateFreeThreadedMarshaler(static_cast<IInspectable*>(this), m_marshaler.put())))
            m_marshaler.reset();
    }
    ~ShellWindowObject() { CoTaskMemFree(m_folder); }

    // IUnknown, shared by every interface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (is_null_address(&iid) || !out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == iid_inspectable || iid == IID_IAgileObject)
            *out = static_cast<IInspectable*>(this);
        else if (iid == IID_IWebBrowserApp || iid == IID_IWebBrowser || iid == IID_IDispatch)
            *out = static_cast<IWebBrowserApp*>(this);
        else if (iid == IID_IServiceProvider)
            *out = static_cast<IServiceProvider*>(this);
        else if (iid == IID_IShellView || iid == IID_IOleWindow)
            *out = static_cast<IShellView*>(this);
        else if (iid == IID_IFolderView)
            *out = static_cast<IFolderView*>(this);
        else if (iid == IID_IMarshal && m_marshaler)
            return m_marshaler->QueryInterface(iid, out);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG const left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // IInspectable: what the runtime gives an object by default.
    HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override
    {
        if (!count || !iids)
            return E_POINTER;
        *count = 0;
        *iids = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override
    {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override
    {
        if (!level)
            return E_POINTER;
        *level = BaseTrust;
        return S_OK;
    }

    // IDispatch: no type information, no names, no members.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IWebBrowser and IWebBrowserApp.
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoHome() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoSearch() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch** out) override { return self_dispatch(out); }
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** out) override { return self_dispatch(out); }
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch** out) override { return self_dispatch(out); }
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** out) override { return self_dispatch(out); }
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* value) override { return put(value, VARIANT_TRUE); }
    HRESULT STDMETHODCALLTYPE get_Type(BSTR* type) override { return put(type, new_bstr("Vumo")); }
    HRESULT STDMETHODCALLTYPE get_Left(LONG* value) override { return put(value, 0L); }
    HRESULT STDMETHODCALLTYPE put_Left(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Top(LONG* value) override { return put(value, 0L); }
    HRESULT STDMETHODCALLTYPE put_Top(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Width(LONG* value) override { return put(value, 0L); }
    HRESULT STDMETHODCALLTYPE put_Width(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Height(LONG* value) override { return put(value, 0L); }
    HRESULT STDMETHODCALLTYPE put_Height(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* name) override { return put(name, BSTR(nullptr)); }
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* url) override { return put(url, BSTR(nullptr)); }
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* value) override { return put(value, VARIANT_FALSE); }
    HRESULT STDMETHODCALLTYPE Quit() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ClientToWindow(int*, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR, VARIANT value) override
    {
        VariantClear(&value);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override { return put(name, new_bstr("Vumo")); }
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* window) override
    {
        return put(window, reinterpret_cast<SHANDLE_PTR>(m_state.window));
    }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* name) override { return put(name, new_bstr(executable_path())); }
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override { return put(path, new_bstr(executable_path())); }
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* value) override { return put(value, VARIANT_FALSE); }
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* value) override { return put(value, VARIANT_FALSE); }
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* text) override { return put(text, BSTR(nullptr)); }
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ToolBar(int* value) override { return put(value, 0); }
    HRESULT STDMETHODCALLTYPE put_ToolBar(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* value) override { return put(value, VARIANT_FALSE); }
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* value) override { return put(value, VARIANT_FALSE); }
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL) override { return E_NOTIMPL; }

    // IServiceProvider: every service is the object itself.
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** out) override
    {
        HRESULT const hr = is_null_address(&iid) || !out ? E_POINTER : QueryInterface(iid, out);
        VUMO_LOG_DEBUG(log_target, "shell window: QueryService({}, {}): {}",
            is_null_address(&service) ? std::string("no service") : guid_text(service),
            is_null_address(&iid) ? std::string("no interface") : guid_text(iid),
            SUCCEEDED(hr) ? "ok" : "not supported");
        return hr;
    }

    // IOleWindow and IShellView.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override { return put(window, m_state.window); }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(WINBOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnableModeless(WINBOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UIActivate(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateViewWindow(IShellView*, LPCFOLDERSETTINGS, IShellBrowser*, RECT*, HWND*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DestroyViewWindow() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentInfo(LPFOLDERSETTINGS settings) override
    {
        if (settings)
            *settings = {};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddPropertySheetPages(DWORD, LPFNSVADDPROPSHEETPAGE, LPARAM) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SaveViewState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SelectItem(PCUITEMID_CHILD item, SVSIF flags) override
    {
        if (!item || (flags & selecting_flags) == 0)
            return S_OK;
        return select(item, flags);
    }
    HRESULT STDMETHODCALLTYPE GetItemObject(UINT, REFIID iid, void** out) override
    {
        if (is_null_address(&iid) || !out)
            return E_POINTER;
        *out = nullptr;
        return QueryInterface(iid, out);
    }

    // IFolderView.
    HRESULT STDMETHODCALLTYPE GetCurrentViewMode(UINT* mode) override { return put(mode, UINT(FVM_ICON)); }
    HRESULT STDMETHODCALLTYPE SetCurrentViewMode(UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFolder(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE Item(int, PITEMID_CHILD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ItemCount(UINT, int* count) override { return put(count, 0); }
    HRESULT STDMETHODCALLTYPE Items(UINT, REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE GetSelectionMarkedItem(int* item) override { return put(item, -1); }
    HRESULT STDMETHODCALLTYPE GetFocusedItem(int* item) override { return put(item, -1); }
    HRESULT STDMETHODCALLTYPE GetItemPosition(PCUITEMID_CHILD, POINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSpacing(POINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDefaultSpacing(POINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAutoArrange() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SelectItem(int, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SelectAndPositionItems(
        UINT count, PCUITEMID_CHILD_ARRAY items, POINT*, DWORD flags) override
    {
        if (!items)
            return E_POINTER;
        // Positions mean nothing to this window.
        for (UINT i = 0; i < count; ++i) {
            if (HRESULT const hr = select(items[i], flags); FAILED(hr))
                return hr;
        }
        return S_OK;
    }

private:
    template<class T, class V> static HRESULT put(T* out, V value)
    {
        if (!out)
            return E_POINTER;
        *out = value;
        return S_OK;
    }

    HRESULT self_dispatch(IDispatch** out)
    {
        if (!out)
            return E_POINTER;
        *out = static_cast<IWebBrowserApp*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT select(PCUITEMID_CHILD item, UINT flags)
    {
        auto outcome = m_handler(m_state, item, flags);
        if (outcome)
            return S_OK;
        SetErrorInfo(0, outcome.error().info.get());
        return outcome.error().code;
    }

    std::atomic<ULONG> m_references { 1 };
    PIDLIST_ABSOLUTE m_folder;
    ShellWindowState m_state;
    SelectionHandler m_handler;
    ComPtr<IUnknown> m_marshaler;
};

} // namespace

std::string guid_text(GUID const& g)
{
    return fmt::format("{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}", g.Data1, g.Data2,
        g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

Result<void, ComFailure> on_shell_window_item_selected(ShellWindowState const& state, PCUITEMID_CHILD item, UINT flags)
{
    if (!item || (flags & selecting_flags) == 0)
        return {};
    std::unique_ptr<ITEMIDLIST_ABSOLUTE, decltype(&ILFree)> const combined(ILCombine(state.folder, item), ILFree);
    if (!combined)
        return std::unexpected(ComFailure { E_OUTOFMEMORY, nullptr });
    ComPtr<IShellItem> shell_item;
    if (HRESULT const hr = SHCreateItemFromIDList(combined.get(), IID_IShellItem, shell_item.put_void()); FAILED(hr))
        return std::unexpected(failure_with_error_info(hr));
    UniqueCoTaskMemory<wchar_t> raw_path;
    if (HRESULT const hr = shell_item->GetDisplayName(SIGDN_FILESYSPATH, raw_path.put()); FAILED(hr))
        return std::unexpected(failure_with_error_info(hr));
    std::wstring_view const wide(raw_path ? raw_path.get() : L"");
    std::string path = to_utf8(wide);
    bool const valid = to_wtf8(wide) == path;
    VUMO_LOG_INFO(log_target, "shell window: item selected (flags {:#x}): {}", flags, path);
    if (valid && state.selections)
        state.selections->paths.with_locked([&](auto& paths) { paths.push_back(std::move(path)); });
    return {};
}

ComPtr<IUnknown> create_shell_window(
    HWND window, PIDLIST_ABSOLUTE folder, std::shared_ptr<ShellWindowSelections> selections, SelectionHandler handler)
{
    auto* object = new ShellWindowObject(window, folder, std::move(selections), std::move(handler));
    return ComPtr<IUnknown>::adopt(static_cast<IInspectable*>(object));
}

} // namespace vumo
