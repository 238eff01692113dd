// A window destroyed on the UI thread loses the taskbar identity it was given.

#include "app/start/window_identity.h"

#include "platform/windows/app_id.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <propsys.h>

namespace vumo::app {
namespace {

// A property store that takes every value: the identity is recorded as given.
struct AcceptingStore final : IPropertyStore {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }
};

AcceptingStore g_store;

IPropertyStore* accepting_store(windows::WindowHandle) { return &g_store; }

struct StoreGuard {
    StoreGuard() { windows::testing::set_property_store_source(accepting_store); }
    ~StoreGuard() { windows::testing::set_property_store_source(nullptr); }
};

HWND plain_window()
{
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowIdentity, ADestroyedWindowLosesItsTaskbarIdentity)
{
    StoreGuard store;
    ASSERT_TRUE(clear_identity_when_windows_end());

    HWND const kept = plain_window();
    HWND const ended = plain_window();
    ASSERT_TRUE(kept && ended);
    windows::set_window_app_id(kept, "Vumo.Test", "C:\\vumo.exe");
    windows::set_window_app_id(ended, "Vumo.Test", "C:\\vumo.exe");
    ASSERT_TRUE(windows::window_has_app_id(ended));

    DestroyWindow(ended);
    EXPECT_FALSE(windows::window_has_app_id(ended));
    EXPECT_TRUE(windows::window_has_app_id(kept));

    DestroyWindow(kept);
    EXPECT_FALSE(windows::window_has_app_id(kept));
}

} // namespace
} // namespace vumo::app
