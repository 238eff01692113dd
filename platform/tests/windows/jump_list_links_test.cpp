#include "platform/windows/jump_list_links.h"

#include "platform/com_ptr.h"
#include "platform/utf.h"
#include "platform/windows/string_property.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objectarray.h>
#include <propkey.h>
#include <shobjidl.h>

#include <string>
#include <string_view>
#include <vector>

namespace vumo {
namespace {

// A collection of our own: Wine has no EnumerableObjectCollection.
class FakeCollection final : public IObjectCollection {
public:
    std::vector<ComPtr<IUnknown>> objects;
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IObjectArray || iid == IID_IObjectCollection) {
            *out = static_cast<IObjectCollection*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override
    {
        *count = static_cast<UINT>(objects.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(UINT index, REFIID iid, void** out) override
    {
        return objects.at(index)->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE AddObject(IUnknown* object) override
    {
        object->AddRef();
        objects.push_back(ComPtr<IUnknown>::adopt(object));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddFromArray(IObjectArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clear() override
    {
        objects.clear();
        return S_OK;
    }
};

class JumpListLinks : public testing::Test {
protected:
    ComApartment m_com;
};

std::string arguments_of(IUnknown* object)
{
    ComPtr<IShellLinkW> link;
    if (FAILED(object->QueryInterface(IID_IShellLinkW, link.put_void())))
        return {};
    wchar_t buffer[1024] = {};
    link->GetArguments(buffer, 1024);
    return to_utf8(buffer);
}

TEST_F(JumpListLinks, ALinkCarriesTargetArgumentsAndTitle)
{
    auto link = ComPtr<IShellLinkW>::adopt(new_jump_list_link(
        "C:\\Program Files\\Vumo\\vumo.exe", "--new-window", "New window", "New window", { "C:\\x.dll", 3 }));
    ASSERT_TRUE(link);
    wchar_t buffer[1024] = {};
    ASSERT_EQ(link->GetPath(buffer, 1024, nullptr, 0), S_OK);
    EXPECT_EQ(to_utf8(buffer), "C:\\Program Files\\Vumo\\vumo.exe");
    EXPECT_EQ(arguments_of(link.get()), "--new-window");
}

// A link's title is a string property; whoever reads it reads up to its terminator.
TEST(StringProperty, HoldsTheWholeTextAndItsTerminator)
{
    struct {
        char const* text;
        std::wstring_view wide;
    } const cases[] = {
        { "", L"" },
        { "New window", L"New window" },
        { "Caf\xC3\xA9 \xF0\x9F\x93\x81", L"Caf\u00E9 \U0001F4C1" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        windows::StringProperty const value(c.text);
        ASSERT_FALSE(value.empty());
        ASSERT_EQ(value.get().vt, VT_LPWSTR);
        EXPECT_EQ(std::wstring_view(value.get().pwszVal), c.wide);
    }
}

TEST_F(JumpListLinks, CategoryTakesTheFirstEightThatAreNeitherRemovedNorExcluded)
{
    JumpListContext context;
    context.executable = "C:\\vumo.exe";
    context.removed = { "\"C:\\f1\"" };
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
        paths.push_back("C:\\f" + std::to_string(i));
    FakeCollection collection;
    auto* array = jump_list_category(context, paths, { "c:\\F2\\" }, [&] {
        collection.AddRef();
        return static_cast<IObjectCollection*>(&collection);
    });
    ASSERT_NE(array, nullptr);
    array->Release();
    ASSERT_EQ(collection.objects.size(), 8u);
    std::vector<std::string> arguments;
    for (auto const& object : collection.objects)
        arguments.push_back(arguments_of(object.get()));
    EXPECT_EQ(arguments,
        (std::vector<std::string> { "\"C:\\f0\"", "\"C:\\f3\"", "\"C:\\f4\"", "\"C:\\f5\"", "\"C:\\f6\"", "\"C:\\f7\"",
            "\"C:\\f8\"", "\"C:\\f9\"" }));
}

TEST_F(JumpListLinks, NothingLeftGivesNoCategory)
{
    JumpListContext context;
    context.executable = "C:\\vumo.exe";
    context.removed = { "\"D:\\\"" };
    FakeCollection collection;
    auto make = [&] {
        collection.AddRef();
        return static_cast<IObjectCollection*>(&collection);
    };
    EXPECT_EQ(jump_list_category(context, {}, {}, make), nullptr);
    EXPECT_EQ(jump_list_category(context, { "D:\\" }, {}, make), nullptr);
}

} // namespace
} // namespace vumo
