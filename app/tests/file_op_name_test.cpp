#include "app/file_op_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace vumo::app {
namespace {

TEST(FileOpName, FirstItemAndCount)
{
    std::vector<std::string> const three { "C:\\data\\report.txt", "C:\\data\\b", "C:\\data\\c" };
    EXPECT_EQ(entry_file_name(OperationKind::Copy, three), (OperationName { "report.txt", 3 }));
    std::vector<std::string> const folder { "D:\\work\\" };
    EXPECT_EQ(entry_file_name(OperationKind::Move, folder), (OperationName { "work", 1 }));
    EXPECT_TRUE(entry_file_name(OperationKind::Delete, three));
    EXPECT_TRUE(entry_file_name(OperationKind::Recycle, three));
    for (auto kind :
        { OperationKind::Rename, OperationKind::RenameMany, OperationKind::NewFolder, OperationKind::NewFile })
        EXPECT_FALSE(entry_file_name(kind, three));
    std::vector<std::string> const root { "D:\\", "D:\\a" };
    EXPECT_FALSE(entry_file_name(OperationKind::Copy, root));
    EXPECT_FALSE(entry_file_name(OperationKind::Copy, std::vector<std::string> {}));
    // An unpaired surrogate (its three-byte WTF-8 form) becomes U+FFFD.
    std::vector<std::string> const odd { "C:\\x\\a\xED\xA0\x80"
                                         "b" };
    EXPECT_EQ(entry_file_name(OperationKind::Copy, odd), (OperationName { "a\uFFFDb", 1 }));
}

TEST(FileOpName, LastComponents)
{
    struct {
        std::string_view path;
        std::optional<std::string_view> name;
    } const cases[] = {
        { "C:\\photos\\", "photos" },
        { "C:\\photos\\.", "photos" },
        { "C:\\a\\..", std::nullopt },
        { "C:\\", std::nullopt },
        { "C:", std::nullopt },
        { "\\\\server\\share\\", std::nullopt },
        { "\\\\server\\share\\dir", "dir" },
        { "", std::nullopt },
        { "relative/name.txt", "name.txt" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
}

} // namespace
} // namespace vumo::app
