#include "platform/platform_error.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <oaidl.h>

using namespace vumo;

namespace {

// An error-information object as a COM server leaves it on the thread.
class FakeErrorInfo final : public IErrorInfo {
public:
    explicit FakeErrorInfo(wchar_t const* description)
        : m_description(description)
    {
    }
    ULONG refs = 1;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* out) override
    {
        *out = m_description ? SysAllocString(m_description) : nullptr;
        return m_description ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD*) override { return E_NOTIMPL; }

private:
    wchar_t const* m_description;
};

} // namespace

TEST(PlatformError, TextOfEachKind)
{
    EXPECT_EQ(PlatformError::os(OsError { 5, "Access is denied.\r\n" }).to_string(), "Access is denied.");
    EXPECT_EQ(PlatformError::os(OsError { -2147024891, "" }).to_string(), "0x80070005");
    EXPECT_EQ(PlatformError::unsupported().to_string(), "not supported");
    EXPECT_EQ(PlatformError::io(Error::from_kind(ErrorKind::NotFound, "no such page")).to_string(), "no such page");
    EXPECT_EQ(fmt::format("{}", PlatformError::unsupported()), "not supported");

    auto const e = PlatformError::os(OsError { 1, "x" });
    EXPECT_EQ(e.kind(), PlatformError::Kind::Os);
    EXPECT_EQ(e.io_error(), nullptr);
    EXPECT_EQ(PlatformError::io(Error::from_win32(2, "open")).kind(), PlatformError::Kind::Io);
    EXPECT_EQ(PlatformError::unsupported().kind(), PlatformError::Kind::Unsupported);
}

TEST(PlatformError, FromHresultPrefersTheErrorInformation)
{
    FakeErrorInfo info(L"The page cannot be rendered.\r\n");
    auto const e = os_error_from_hresult(&info, E_FAIL);
    EXPECT_EQ(info.refs, 0u); // the reference handed over was released
    ASSERT_NE(e.os_error(), nullptr);
    EXPECT_EQ(e.os_error()->code, static_cast<int32_t>(E_FAIL));
    EXPECT_EQ(e.to_string(), "The page cannot be rendered.");

    // Without a description the system's message stands in.
    FakeErrorInfo silent(nullptr);
    auto const denied = os_error_from_hresult(&silent, static_cast<int32_t>(0x80070005));
    EXPECT_EQ(silent.refs, 0u);
    EXPECT_EQ(denied.os_error()->message, system_message(static_cast<int32_t>(0x80070005)));
    EXPECT_FALSE(denied.os_error()->message.empty());

    EXPECT_EQ(os_error_from_hresult(nullptr, 0), PlatformError::os(OsError {}));
    EXPECT_EQ(os_error_from_hresult(nullptr, static_cast<int32_t>(0x8007FFFE)).to_string(), "0x8007fffe");
}
