#include "platform/system_dll.h"

#include "platform/log.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vumo;

namespace {

class CountingSink final : public log::Sink {
public:
    void write(log::Record const& r) override
    {
        if (r.target == "vumo_platform::windows::dll")
            lines.push_back(std::string(r.message));
    }
    std::vector<std::string> lines;
};

} // namespace

TEST(SystemDll, AnswersOncePerNameWhateverTheCase)
{
    auto sink = std::make_shared<CountingSink>();
    log::set_logger(log::Filter::parse("info"), sink);

    std::atomic<int> loads = 0;
    DllAvailability availability([&](std::string_view name) {
        ++loads;
        return name != "CLDAPI.dll" && name != "cldapi.dll";
    });

    EXPECT_TRUE(availability.available("WinHttp.dll"));
    EXPECT_TRUE(availability.available("winhttp.dll"));
    EXPECT_TRUE(availability.available("WINHTTP.DLL"));
    EXPECT_EQ(loads, 1);

    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { EXPECT_FALSE(availability.available("CLDAPI.dll")); });
    threads.clear();
    EXPECT_FALSE(availability.available("cldapi.dll"));
    EXPECT_EQ(loads, 2);

    log::set_logger({}, nullptr);
    ASSERT_EQ(sink->lines.size(), 1u);
    EXPECT_EQ(sink->lines[0], "CLDAPI.dll is missing from this Windows; the features that need it are off");
}

TEST(SystemDll, LoadsOnlyFromTheSystemFolder)
{
    EXPECT_TRUE(system_dll_available("kernel32.dll"));
    EXPECT_TRUE(system_dll_available("KERNEL32.DLL"));
    EXPECT_FALSE(system_dll_available("vumo-no-such-library.dll"));

    // A DLL planted in the current folder would load by the default search; here it must not.
    test::TempDir dir;
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    auto const planted = to_wide_nul(dir.join("vumo-planted.dll"));
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\version.dll").c_str(), planted.c_str(), TRUE));
    wchar_t previous[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide_nul(dir.path()).c_str()));
    // Asked first: once a module of that name is loaded, any search finds it.
    bool const available = system_dll_available("vumo-planted.dll");
    HMODULE const by_default = LoadLibraryW(L"vumo-planted.dll");
    SetCurrentDirectoryW(previous);
    EXPECT_NE(by_default, nullptr);
    EXPECT_FALSE(available);
    if (by_default)
        FreeLibrary(by_default);
}
