#include "platform/windows/app_id.h"

#include "platform/com_ptr.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <propidl.h>
#include <propsys.h>
#include <shobjidl.h>

#include <map>

namespace vumo::windows {
namespace {

// A property store that remembers what was set on it.
class RecordingStore final : public IPropertyStore {
public:
    std::vector<std::pair<DWORD, std::wstring>> sets; // property id, value (empty for VT_EMPTY)

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IPropertyStore) {
            *out = static_cast<IPropertyStore*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }
    HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) override
    {
        sets.emplace_back(key.pid, value.vt == VT_LPWSTR ? std::wstring(value.pwszVal) : std::wstring());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit() override { return S_OK; }
    ULONG refs() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

RecordingStore* g_store = nullptr;

IPropertyStore* fake_source(WindowHandle)
{
    if (!g_store)
        return nullptr;
    g_store->AddRef();
    return g_store;
}

TEST(AppId, WindowsGetTheIdentityOnceAndLoseItOnce)
{
    RecordingStore store;
    g_store = &store;
    testing::set_property_store_source(fake_source);
    auto const window = reinterpret_cast<WindowHandle>(0x1234);

    set_window_app_id(window, "Vumo.App", "C:\\Program Files\\Vumo\\vumo.exe");
    set_window_app_id(window, "Vumo.App", "C:\\Program Files\\Vumo\\vumo.exe");
    EXPECT_TRUE(window_has_app_id(window));
    ASSERT_EQ(store.sets.size(), 8u);
    std::vector<std::pair<DWORD, std::wstring>> const first(store.sets.begin(), store.sets.begin() + 4);
    EXPECT_EQ(first,
        (std::vector<std::pair<DWORD, std::wstring>> { { 5, L"Vumo.App" },
            { 2, L"\"C:\\Program Files\\Vumo\\vumo.exe\"" }, { 4, L"Vumo" },
            { 3, L"C:\\Program Files\\Vumo\\vumo.exe,0" } }));

    store.sets.clear();
    clear_window_app_id(window);
    EXPECT_FALSE(window_has_app_id(window));
    EXPECT_EQ(
        store.sets, (std::vector<std::pair<DWORD, std::wstring>> { { 5, L"" }, { 2, L"" }, { 4, L"" }, { 3, L"" } }));

    // A window this process never gave the identity is not touched.
    store.sets.clear();
    clear_window_app_id(window);
    clear_window_app_id(reinterpret_cast<WindowHandle>(0x5678));
    EXPECT_TRUE(store.sets.empty());
    EXPECT_EQ(store.refs(), 1u); // every store handed out was released

    // Without a store the window does not count as having the identity.
    g_store = nullptr;
    set_window_app_id(window, "Vumo.App", "vumo.exe");
    EXPECT_FALSE(window_has_app_id(window));
    testing::set_property_store_source(nullptr);
}

TEST(AppId, ShortcutFilesOfPinFolders)
{
    test::TempDir dir;
    for (char const* file : { "b.lnk", "A.LNK", "web.url", "sub\\two.lnk", "sub\\deeper\\three.lnk",
             "sub\\deeper\\deepest\\four.lnk", "Z\\x.lnk" })
        dir.write_file(file, "");
    auto const relative = [&](std::vector<std::string> const& paths) {
        std::vector<std::string> out;
        for (auto const& p : paths)
            out.push_back(p.substr(dir.path().size() + 1));
        return out;
    };
    EXPECT_EQ(relative(collect_folder_files(dir.path(), false)), (std::vector<std::string> { "A.LNK", "b.lnk" }));
    EXPECT_EQ(relative(collect_folder_files(dir.path(), true)),
        (std::vector<std::string> { "A.LNK", "Z\\x.lnk", "b.lnk", "sub\\deeper\\three.lnk", "sub\\two.lnk" }));
    EXPECT_TRUE(collect_folder_files(dir.join("missing"), true).empty());
}

TEST(AppId, PathOrderGoesComponentByComponent)
{
    EXPECT_TRUE(path_order_less("C:\\a\\b", "C:\\a b"));
    EXPECT_TRUE(path_order_less("C:\\B", "C:\\a"));
    EXPECT_TRUE(path_order_less("C:\\a", "C:\\a\\b"));
    EXPECT_FALSE(path_order_less("C:\\a", "C:/a"));
    EXPECT_TRUE(path_order_less("C:\\z", "C:\\\xC3\xA9"));
}

TEST(AppId, ShortcutsCarryTheId)
{
    // Any apartment will do; the thread may be in one already.
    ComApartment const apartment;
    bool cannot_read_back = false;
    {
        ComPtr<IShellLinkW> link;
        ASSERT_TRUE(SUCCEEDED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void())));
        auto const result = set_shortcut_app_id(link.get(), "Vumo.App");
        if (!result) {
            // Shell links without a property store cannot carry the identity; the error says why.
            EXPECT_FALSE(result.error().to_string().empty());
        } else {
            ComPtr<IPropertyStore> store;
            ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPropertyStore, store.put_void())));
            PROPVARIANT value;
            PropVariantInit(&value);
            PROPERTYKEY const id_key
                = { { 0x9F4C2855, 0x9F79, 0x4B39, { 0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3 } }, 5 };
            HRESULT const read = store->GetValue(id_key, &value);
            // Wine's shell links take properties but cannot give them back.
            cannot_read_back = read == E_NOTIMPL;
            if (!cannot_read_back) {
                EXPECT_TRUE(SUCCEEDED(read)) << std::hex << read;
                EXPECT_EQ(value.vt, VT_LPWSTR);
                if (value.vt == VT_LPWSTR) {
                    EXPECT_EQ(to_utf8(value.pwszVal), "Vumo.App");
                }
            }
            PropVariantClear(&value);
        }
        EXPECT_FALSE(set_shortcut_app_id(nullptr, "Vumo.App"));
    }
    if (cannot_read_back)
        GTEST_SKIP() << "the shell link took the identity but cannot read it back here";
}

} // namespace
} // namespace vumo::windows
