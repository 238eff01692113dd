#include "core/fs/folder_items.h"

#include "core/model/entry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

using namespace vumo::core;

namespace {

std::span<uint8_t const> bytes_of(std::string_view text)
{
    return { reinterpret_cast<uint8_t const*>(text.data()), text.size() };
}

// UTF-16 with its byte-order mark, in the byte order asked for, from ASCII text.
std::string utf16(std::string_view ascii, bool little_endian)
{
    std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
        if (little_endian) {
            out += c;
            out += '\0';
        } else {
            out += '\0';
            out += c;
        }
    }
    return out;
}

} // namespace

TEST(FolderShortcutIni, ReadsTheClassOfTheShellClassInfoSection)
{
    std::string_view const shortcut = "[.ShellClassInfo]\r\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\r\n"
                                      "Flags=2\r\n";
    struct Case {
        char const* name;
        std::string bytes;
        bool expected;
    } const cases[] = {
        { "plain", std::string(shortcut), true },
        { "letter case and spaces", "  [ .shellclassinfo ]  \n  clsid2 =  {0afaced1-e828-11d1-9187-b532f1e9575d}  \n",
            true },
        { "utf-8 byte-order mark", "\xEF\xBB\xBF" + std::string(shortcut), true },
        { "utf-16 little-endian", utf16(shortcut, true), true },
        { "utf-16 big-endian", utf16(shortcut, false), true },
        { "comments and empty lines",
            "; note\n#x\n\n[.ShellClassInfo]\n; CLSID2=nothing\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\n",
            true },
        { "another class", "[.ShellClassInfo]\nCLSID2={20D04FE0-3AEA-1069-A2D8-08002B30309D}\n", false },
        { "the first key decides", "[.ShellClassInfo]\nCLSID2=x\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\n",
            false },
        { "class with extra text", "[.ShellClassInfo]\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}x\n", false },
        { "other section", "[ViewState]\nCLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\n", false },
        { "key without value line", "[.ShellClassInfo]\nCLSID2\n", false },
        { "second section of the same name",
            "[.ShellClassInfo]\nIconFile=x\n[Other]\nCLSID2=y\n[.ShellClassInfo]\n"
            "CLSID2={0AFACED1-E828-11D1-9187-B532F1E9575D}\n",
            true },
        { "empty", "", false },
        { "invalid bytes", "\xFF\xFF\xC0[.ShellClassInfo]\n", false },
        { "odd utf-16 length", utf16(shortcut, true) + "x", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_folder_shortcut_ini(bytes_of(c.bytes)), c.expected);
    }
}

TEST(FolderItems, EntryOfAPlainEnumerationRecord)
{
    WIN32_FIND_DATAW data {};
    wcscpy(data.cFileName, L"Notes.TXT");
    data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
    data.nFileSizeHigh = 2;
    data.nFileSizeLow = 7;
    // Plain enumeration times are always present, even with the top bit set.
    data.ftLastWriteTime = { 1, 0x80000000 };
    data.ftCreationTime = { 2, 0 };
    auto const entry = entry_from_dir_entry(data);
    EXPECT_EQ(entry.name, "Notes.TXT");
    EXPECT_TRUE(entry.kind.is_file());
    EXPECT_EQ(entry.size, (uint64_t(2) << 32) | 7);
    EXPECT_EQ(entry.attributes, data.dwFileAttributes);
    EXPECT_EQ(entry.modified, static_cast<int64_t>(0x8000000000000001ull));
    EXPECT_EQ(entry.created, 2);

    data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    data.dwReserved0 = 0xA0000003;
    auto const junction = entry_from_dir_entry(data);
    EXPECT_EQ(junction.kind, EntryKind::link(true));
    EXPECT_EQ(junction.size, 0u);
}
