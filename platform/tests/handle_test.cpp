#include "platform/handle.h"

#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shobjidl.h>

using namespace vumo;

TEST(UniqueHandle, ClosesWhatItHoldsExactlyOnce)
{
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        UniqueEvent event(raw);
        UniqueEvent moved = std::move(event);
        EXPECT_FALSE(event);
        EXPECT_EQ(moved.get(), raw);
        DWORD flags = 0;
        EXPECT_TRUE(GetHandleInformation(raw, &flags));
    }
    DWORD flags = 0;
    EXPECT_FALSE(GetHandleInformation(raw, &flags));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(UniqueHandle, FileHandlesUseInvalidHandleValueAndPutResets)
{
    UniqueFile missing(
        CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(missing);
    UniqueRegistryKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.put()), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    HKEY const first = key.get();
    HKEY released = key.release();
    EXPECT_FALSE(key);
    EXPECT_EQ(released, first);
    key.reset(released);
}

TEST(ComPtr, CountsReferencesAndQueriesInterfaces)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)));
    {
        ComPtr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())));
        auto persist = link.as<IPersistFile>();
        ASSERT_TRUE(persist) << persist.error().to_string();
        ComPtr<IShellLinkW> copy = link;
        // AddRef returns the new count: the link, its copy, the query result and this call.
        EXPECT_EQ(link->AddRef(), 4u);
        link->Release();
        auto wrong = link.as<IShellFolder>();
        ASSERT_FALSE(wrong);
        EXPECT_EQ(wrong.error().code(), E_NOINTERFACE);
    }
    CoUninitialize();
}
