#include "app/platform/shell_lookups.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>

#include <array>

using namespace vumo;
using namespace vumo::app;

TEST(ShellLookups, AnsiBytesBecomeTheirCharacters)
{
    EXPECT_EQ(decode_ansi_text({}), "");
    std::array<uint8_t, 5> const plain { 'p', 'l', 'a', 'i', 'n' };
    EXPECT_EQ(decode_ansi_text(plain), "plain");
    // A byte that is no UTF-8 on its own: the code page's letter, in the code pages that have it.
    std::array<uint8_t, 4> const cafe { 'c', 'a', 'f', 0xE9 };
    if (GetACP() == 1252)
        EXPECT_EQ(decode_ansi_text(cafe), "caf\xC3\xA9");
    else
        EXPECT_EQ(decode_ansi_text(cafe).substr(0, 3), "caf");
}

TEST(ShellLookups, KnownFoldersTypesAndLabels)
{
    auto const recent = known_folder_path(&FOLDERID_Recent);
    ASSERT_TRUE(recent);
    EXPECT_NE(recent->find("Recent"), std::string::npos);

    EXPECT_FALSE(associated_text("C:\\home\\.txt", AssociatedText::Executable));
    EXPECT_FALSE(associated_text("C:\\a.vumo-type-nobody-registered", AssociatedText::Executable));

    // A volume without a label (this system's C:) and a letter that is no drive have none.
    EXPECT_FALSE(volume_label("C:\\"));
    EXPECT_FALSE(volume_label("1:\\"));
}
