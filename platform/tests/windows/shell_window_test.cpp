#include "platform/windows/shell_window.h"

#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <exdisp.h>
#include <inspectable.h>
#include <oaidl.h>
#include <objbase.h>
#include <servprov.h>
#include <shlobj.h>
#include <shobjidl.h>

using namespace vumo;

namespace {

PIDLIST_ABSOLUTE parse(std::string const& path)
{
    PIDLIST_ABSOLUTE list = nullptr;
    EXPECT_EQ(SHParseDisplayName(to_wide_nul(path).c_str(), nullptr, &list, 0, nullptr), S_OK) << path;
    return list;
}

HWND const some_window = reinterpret_cast<HWND>(0x1234);

// Fake item ids: the handler below only counts and compares them.
struct RecordingHandler {
    std::vector<PCUITEMID_CHILD> seen;
    PCUITEMID_CHILD failing = nullptr;

    SelectionHandler handler()
    {
        return [this](ShellWindowState const&, PCUITEMID_CHILD item, UINT) -> Result<void, ComFailure> {
            seen.push_back(item);
            if (item == failing) {
                ComPtr<ICreateErrorInfo> create;
                EXPECT_EQ(CreateErrorInfo(create.put()), S_OK);
                create->SetDescription(const_cast<LPOLESTR>(L"the item is gone"));
                auto info = create.as<IErrorInfo>();
                return std::unexpected(ComFailure { E_ACCESSDENIED, info ? *info : nullptr });
            }
            return {};
        };
    }
};

template<class T> ComPtr<T> query(ComPtr<IUnknown> const& object)
{
    auto result = object.as<T>();
    EXPECT_TRUE(result);
    return result ? *result : nullptr;
}

} // namespace

TEST(ShellWindow, AnswersTheInterfacesOfABrowserWithAView)
{
    ComApartment const com;
    test::TempDir dir;
    auto const object = create_shell_window(some_window, parse(dir.path()), nullptr);

    ComPtr<IShellBrowser> browser;
    EXPECT_EQ(object->QueryInterface(IID_IShellBrowser, browser.put_void()), E_NOINTERFACE);
    EXPECT_FALSE(browser);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    auto const view = query<IShellView>(object);
    ComPtr<IOleWindow> ole_window;
    ASSERT_EQ(view->QueryInterface(IID_IOleWindow, ole_window.put_void()), S_OK);
    EXPECT_EQ(static_cast<void*>(ole_window.get()), static_cast<void*>(view.get()));

    // One identity through every interface.
    auto const identity = query<IUnknown>(object);
    for (IID const& iid : { iid_inspectable, IID_IAgileObject }) {
        ComPtr<IUnknown> other;
        ASSERT_EQ(view->QueryInterface(iid, other.put_void()), S_OK);
        EXPECT_EQ(other.get(), identity.get());
    }
    auto const app = query<IWebBrowserApp>(object);
    auto const dispatch = query<IDispatch>(object);
    EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(app.get()));
    EXPECT_TRUE(query<IFolderView>(object));
    EXPECT_TRUE(query<IMarshal>(object));

    SHANDLE_PTR handle = 0;
    HWND window = nullptr;
    EXPECT_EQ(app->get_HWND(&handle), S_OK);
    EXPECT_EQ(view->GetWindow(&window), S_OK);
    EXPECT_EQ(reinterpret_cast<HWND>(handle), some_window);
    EXPECT_EQ(window, some_window);

    BSTR name = nullptr;
    ASSERT_EQ(app->get_Name(&name), S_OK);
    EXPECT_STREQ(name, L"Vumo");
    SysFreeString(name);
    BSTR full = nullptr;
    ASSERT_EQ(app->get_FullName(&full), S_OK);
    EXPECT_TRUE(std::wstring_view(full).ends_with(L"platform_tests.exe"));
    SysFreeString(full);

    ComPtr<IDispatch> parent;
    ASSERT_EQ(app->get_Parent(parent.put()), S_OK);
    EXPECT_EQ(static_cast<void*>(parent.get()), static_cast<void*>(app.get()));
    VARIANT_BOOL top = VARIANT_FALSE;
    EXPECT_EQ(app->get_TopLevelContainer(&top), S_OK);
    EXPECT_EQ(top, VARIANT_TRUE);
    EXPECT_EQ(app->GoBack(), E_NOTIMPL);
    EXPECT_EQ(app->Invoke(0, IID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"cleared by the call");
    EXPECT_EQ(app->PutProperty(nullptr, value), E_NOTIMPL);

    auto const folder_view = query<IFolderView>(object);
    UINT mode = 0;
    int focused = 0;
    EXPECT_EQ(folder_view->GetCurrentViewMode(&mode), S_OK);
    EXPECT_EQ(mode, UINT(FVM_ICON));
    EXPECT_EQ(folder_view->GetFocusedItem(&focused), S_OK);
    EXPECT_EQ(focused, -1);
}

TEST(ShellWindow, QueryServiceAnswersLikeQueryInterfaceAndLogs)
{
    ComApartment const com;
    test::TempDir dir;
    auto const object = create_shell_window(some_window, parse(dir.path()), nullptr);
    auto const provider = query<IServiceProvider>(object);
    test::LogCapture capture("debug");
    ComPtr<IShellView> view;
    EXPECT_EQ(provider->QueryService(IID_IShellBrowser, IID_IShellView, view.put_void()), S_OK);
    ComPtr<IShellBrowser> browser;
    EXPECT_EQ(provider->QueryService(IID_IShellBrowser, IID_IShellBrowser, browser.put_void()), E_NOINTERFACE);
    auto const lines = capture.starting_with("shell window: QueryService(");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message,
        "shell window: QueryService(000214E2-0000-0000-C000-000000000046, "
        "000214E3-0000-0000-C000-000000000046): ok");
    EXPECT_TRUE(lines[1].message.ends_with("): not supported"));
}

TEST(ShellWindow, SelectionRequestsReachTheHandler)
{
    ComApartment const com;
    test::TempDir dir;
    RecordingHandler recording;
    auto const object = create_shell_window(some_window, parse(dir.path()), nullptr, recording.handler());
    auto const view = query<IShellView>(object);
    auto const folder_view = query<IFolderView>(object);
    auto const* item = reinterpret_cast<PCUITEMID_CHILD>(0x10);

    // Deselecting asks for nothing.
    EXPECT_EQ(view->SelectItem(item, SVSI_DESELECT), S_OK);
    EXPECT_EQ(view->SelectItem(nullptr, SVSI_SELECT), S_OK);
    EXPECT_TRUE(recording.seen.empty());
    EXPECT_EQ(view->SelectItem(item, SVSI_SELECT | SVSI_FOCUSED), S_OK);
    EXPECT_EQ(recording.seen.size(), 1u);

    recording.seen.clear();
    PCUITEMID_CHILD items[] = { reinterpret_cast<PCUITEMID_CHILD>(0x21), reinterpret_cast<PCUITEMID_CHILD>(0x22),
        reinterpret_cast<PCUITEMID_CHILD>(0x23) };
    recording.failing = items[1];
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(folder_view->SelectAndPositionItems(3, items, nullptr, SVSI_SELECT), E_ACCESSDENIED);
    EXPECT_EQ(recording.seen, (std::vector<PCUITEMID_CHILD> { items[0], items[1] }));
    ComPtr<IErrorInfo> info;
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    BSTR description = nullptr;
    ASSERT_EQ(info->GetDescription(&description), S_OK);
    EXPECT_STREQ(description, L"the item is gone");
    SysFreeString(description);
    EXPECT_EQ(folder_view->SelectAndPositionItems(1, nullptr, nullptr, SVSI_SELECT), E_POINTER);
}

TEST(ShellWindow, SelectedItemsBecomePathsInTheQueue)
{
    ComApartment const com;
    test::TempDir dir;
    dir.write_file("report.txt", "x");
    auto const selections = std::make_shared<ShellWindowSelections>();
    auto const object = create_shell_window(some_window, parse(dir.path()), selections);
    PIDLIST_ABSOLUTE const file = parse(dir.join("report.txt"));
    ASSERT_TRUE(file);
    auto const view = query<IShellView>(object);
    EXPECT_EQ(view->SelectItem(ILFindLastID(file), SVSI_SELECT), S_OK);
    EXPECT_EQ(view->SelectItem(ILFindLastID(file), SVSI_DESELECT), S_OK);
    ILFree(file);
    auto const paths = selections->paths.with_locked([](auto const& p) { return p; });
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(
        CompareStringOrdinal(to_wide_nul(paths[0]).c_str(), -1, to_wide_nul(dir.join("report.txt")).c_str(), -1, TRUE),
        CSTR_EQUAL)
        << paths[0];
}
