#include "core/folder_handler/registry_access.h"

#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <string>

using namespace vumo;
using namespace vumo::core;

namespace {

// A key of its own below the current user's classes, removed with everything in it at the end.
// Written under HKEY_CURRENT_USER and read there: Wine does not show these keys through
// HKEY_CLASSES_ROOT.
class TestKey {
public:
    TestKey()
        : m_path(fmt::format("Software\\Classes\\VumoTest-{}-{}", GetCurrentProcessId(), GetTickCount()))
    {
    }
    ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, to_wide_nul(m_path).c_str()); }
    std::string const& path() const { return m_path; }
    std::string join(std::string_view relative) const { return m_path + "\\" + std::string(relative); }

private:
    std::string m_path;
};

RegValue text_value(std::wstring_view text)
{
    RegValue value { REG_SZ, {} };
    auto const* bytes = reinterpret_cast<uint8_t const*>(text.data());
    value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
    return value;
}

std::optional<RegValue> value_of(Result<std::optional<RegValue>, FolderHandlerError> const& read)
{
    EXPECT_TRUE(read) << folder_handler_error_message(read.error());
    return read ? *read : std::nullopt;
}

bool exists_in_hkcu(std::string_view path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, to_wide_nul(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

TEST(RegistryAccess, OnlyKeysBelowTheClassesBranchPass)
{
    struct {
        char const* path;
        bool allowed;
    } const cases[] = {
        { "Software\\Classes\\CLSID\\{x}", true },
        { "software\\CLASSES\\Folder", true },
        { "Software\\Classes\\", false },
        { "Software\\Classes", false },
        { "Software\\Classes/Folder", false },
        { "Software\\ClassesX\\Folder", false },
        { "Software\\Microsoft\\Windows", false },
        { "Software\\Classes\\..\\Microsoft", false },
        { "Software\\Classes\\a..b", false },
        { "Software\\Classes\\\x80x", false },
        { "Software\\Classes\\\xC3\xA9", true },
        { "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_classes_key_path(c.path), c.allowed);
    }
}

TEST(RegistryAccess, RefusedPathsTouchNothing)
{
    auto const& registry = current_user_registry();
    std::string const outside = fmt::format("Software\\VumoRefused-{}", GetCurrentProcessId());
    FolderHandlerError const expected { FolderHandlerError::Kind::OutsideClasses, outside };

    EXPECT_EQ(registry.write_value(outside, "x", text_value(L"y")), std::unexpected(expected));
    EXPECT_FALSE(exists_in_hkcu(outside));
    EXPECT_EQ(registry.read_value(outside, "x"), std::unexpected(expected));
    EXPECT_EQ(registry.delete_value(outside, "x"), std::unexpected(expected));
    EXPECT_EQ(registry.delete_empty_key(outside), std::unexpected(expected));
    EXPECT_FALSE(registry.key_exists("Software"));
    EXPECT_EQ(reg_delete_empty_key(RegistryRoot::LocalMachine, "Software\\Microsoft\\x"),
        std::unexpected(FolderHandlerError { FolderHandlerError::Kind::OutsideClasses, "Software\\Microsoft\\x" }));
}

TEST(RegistryAccess, WritesReadsAndDeletesValues)
{
    TestKey key;
    auto const& registry = current_user_registry();
    auto const deep = key.join("shell\\open\\command");

    // Nothing there yet: absent, not an error.
    EXPECT_EQ(value_of(registry.read_value(deep, "")), std::optional<RegValue>());
    EXPECT_FALSE(registry.key_exists(deep));

    // Missing parents are made.
    auto const command = text_value(L"\"C:\\Program Files\\Vumo\\vumo.exe\" \"%1\"");
    ASSERT_TRUE(registry.write_value(deep, "", command));
    EXPECT_TRUE(registry.key_exists(deep));
    EXPECT_EQ(value_of(registry.read_value(deep, "")), std::optional(command));

    RegValue const number { REG_DWORD, { 1, 0, 0, 0 } };
    ASSERT_TRUE(registry.write_value(deep, "DelegateExecute\xC3\xA9", number));
    EXPECT_EQ(value_of(registry.read_value(deep, "DelegateExecute\xC3\xA9")), std::optional(number));
    EXPECT_EQ(value_of(registry.read_value(deep, "missing")), std::optional<RegValue>());

    // An empty value keeps its type.
    RegValue const empty { REG_BINARY, {} };
    ASSERT_TRUE(registry.write_value(deep, "empty", empty));
    EXPECT_EQ(value_of(registry.read_value(deep, "empty")), std::optional(empty));

    EXPECT_TRUE(registry.delete_value(deep, "DelegateExecute\xC3\xA9"));
    EXPECT_TRUE(registry.delete_value(deep, "DelegateExecute\xC3\xA9"));
    EXPECT_TRUE(registry.delete_value(key.join("no\\such\\key"), "x"));
    EXPECT_EQ(value_of(registry.read_value(deep, "DelegateExecute\xC3\xA9")), std::optional<RegValue>());
}

TEST(RegistryAccess, DeletesOnlyEmptyKeys)
{
    TestKey key;
    auto const& registry = current_user_registry();
    auto const parent = key.join("Folder");
    auto const child = key.join("Folder\\shell");
    ASSERT_TRUE(registry.write_value(child, "x", text_value(L"y")));
    ASSERT_TRUE(registry.delete_value(child, "x"));

    // The parent holds an empty subkey: both stay.
    EXPECT_EQ(registry.delete_empty_key(parent), false);
    EXPECT_TRUE(registry.key_exists(child));

    // A key with a value stays too.
    ASSERT_TRUE(registry.write_value(child, "", text_value(L"open")));
    EXPECT_EQ(registry.delete_empty_key(child), false);
    ASSERT_TRUE(registry.delete_value(child, ""));

    EXPECT_EQ(registry.delete_empty_key(child), true);
    EXPECT_FALSE(registry.key_exists(child));
    EXPECT_EQ(registry.delete_empty_key(parent), true);
    EXPECT_EQ(registry.delete_empty_key(parent), true);
}

TEST(RegistryAccess, FailuresNameTheStepThePathAndTheCode)
{
    EXPECT_EQ(folder_handler_error_message(registry_failure("open", "Software\\Classes\\X", 5)),
        folder_handler_error_message(
            { FolderHandlerError::Kind::RegistryFailed, "open Software\\Classes\\X: error 5" }));

    // A key whose access list lets nobody read it.
    TestKey key;
    auto const locked = key.join("Locked");
    HKEY raw = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, to_wide_nul(locked).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &raw, nullptr),
        ERROR_SUCCESS);
    SECURITY_DESCRIPTOR descriptor;
    ACL empty_acl;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty_acl, sizeof(empty_acl), ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &empty_acl, FALSE);
    LSTATUS const set = RegSetKeySecurity(raw, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(raw);
    ASSERT_EQ(set, ERROR_SUCCESS);
    // The owner may always change the access list: open it again, so the key can be removed.
    struct Unlock {
        std::string path;
        ~Unlock()
        {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, to_wide_nul(path).c_str(), 0, WRITE_DAC, &key) != ERROR_SUCCESS)
                return;
            SECURITY_DESCRIPTOR open_to_all;
            InitializeSecurityDescriptor(&open_to_all, SECURITY_DESCRIPTOR_REVISION);
            SetSecurityDescriptorDacl(&open_to_all, TRUE, nullptr, FALSE);
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &open_to_all);
            RegCloseKey(key);
        }
    } const unlock { locked };

    auto const read = current_user_registry().read_value(locked, "x");
    if (read)
        GTEST_SKIP() << "this system lets the owner read a key its access list closes";
    EXPECT_EQ(read.error(), registry_failure("open", locked, 5));
    EXPECT_EQ(read.error().detail, "open " + locked + ": error 5");
}

TEST(RegistryAccess, OsErrorsCarryTheSystemsMessage)
{
    auto const error = to_os_error(nullptr, static_cast<int32_t>(0x80070005));
    EXPECT_EQ(error.code, static_cast<int32_t>(0x80070005));
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(to_os_error(nullptr, 0), (OsError { 0, {} }));
}

TEST(RegistryAccess, AStringValuesTextEndsAtItsFirstNul)
{
    using namespace std::string_view_literals;
    auto const units = [](std::u16string_view text, uint32_t kind = REG_SZ) {
        RegValue value { kind, {} };
        for (char16_t unit : text) {
            value.data.push_back(static_cast<uint8_t>(unit & 0xFF));
            value.data.push_back(static_cast<uint8_t>(unit >> 8));
        }
        return value;
    };
    struct {
        RegValue value;
        std::optional<std::string> text;
    } const cases[] = {
        { units(u"\"C:\\a.exe\""sv), "\"C:\\a.exe\"" },
        // What a writer left after its terminator is not text.
        { units(u"abc\0\0junk"sv), "abc" },
        { units(u"%TEMP%\\x"sv, REG_EXPAND_SZ), "%TEMP%\\x" },
        { units(u"\u00c4 \U0001F600"sv), "\xC3\x84 \xF0\x9F\x98\x80" },
        // A lone surrogate is kept as its WTF-8 form.
        { units(u"a\xD800"sv), "a\xED\xA0\x80" },
        { units(u""sv, REG_SZ), "" },
        { { REG_SZ, { 'a', 0, 'b' } }, "a" },
        { { REG_DWORD, { 1, 0, 0, 0 } }, std::nullopt },
        { { REG_MULTI_SZ, { 'a', 0, 0, 0 } }, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(reg_value_text(c.value), c.text) << c.value.data.size();
}
