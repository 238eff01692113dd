// Which paths a client of the daemon may see: other users' profile contents stay hidden.

#include "indexd/visibility.h"

#include <gtest/gtest.h>

namespace vumo::indexd {
namespace {

TEST(ClientVisibility, OtherUsersProfileContentsAreHidden)
{
    ClientScope const alice { "C:\\Users", "C:\\Users\\alice" };
    ClientScope const unplaced { "C:\\Users", std::nullopt };
    ClientScope const elsewhere { "C:\\Users", "D:\\Profiles\\alice" };
    ClientScope const unrestricted { std::nullopt, "C:\\Users\\alice" };
    ClientScope const with_slash { "C:\\Users\\", "C:\\Users\\alice\\" };
    struct {
        ClientScope const& scope;
        std::string_view path;
        bool visible;
    } const cases[] = {
        { alice, "C:\\Users", true },
        { alice, "C:\\Users\\bob", true },
        { alice, "C:\\Users\\bob\\Documents", false },
        { alice, "C:\\Users\\bob\\Documents\\tax.pdf", false },
        { alice, "c:/users/BOB/x", false },
        { alice, "\\\\?\\C:\\Users\\bob\\x", false },
        { alice, "C:\\Users\\Public\\Documents", true },
        { alice, "C:\\USERS\\PUBLIC\\x", true },
        { alice, "C:\\Users\\Publicity\\x", false },
        { alice, "C:\\Users\\alice\\Desktop", true },
        { alice, "C:\\Users\\Alice\\Desktop", true },
        { alice, "C:\\Users\\alicex\\Desktop", false },
        { alice, "C:\\Users\\Default\\AppData", false },
        { alice, "C:\\Usersx\\bob\\x", true },
        { alice, "D:\\Data", true },
        { alice, "C:\\Windows", true },
        { unplaced, "C:\\Users\\alice\\Desktop", false },
        { unplaced, "C:\\Users\\Public\\x", true },
        { unplaced, "C:\\Users\\alice", true },
        { elsewhere, "C:\\Users\\alice\\x", false },
        { elsewhere, "D:\\Profiles\\alice\\x", true },
        { unrestricted, "C:\\Users\\bob\\Documents", true },
        { with_slash, "C:\\Users\\alice\\x", true },
        { with_slash, "C:\\Users\\bob\\x", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_visible_to_client(c.scope, c.path), c.visible);
    }
}

} // namespace
} // namespace vumo::indexd
