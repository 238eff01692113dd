#include "app/file_op_name.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vumo::app {
namespace {

fileops::FileOp op_of(fileops::FileOpKind kind)
{
    return fileops::file_op_of(std::move(kind));
}

TEST(FileOpName, FirstItemAndCount)
{
    using Kind = fileops::FileOpKind;
    std::vector<std::string> const three { "C:\\data\\report.txt", "C:\\data\\b", "C:\\data\\c" };
    EXPECT_EQ(entry_file_name(op_of(Kind::Copy { three, "E:\\" })), (OperationName { "report.txt", 3 }));
    EXPECT_EQ(entry_file_name(op_of(Kind::Move { { "D:\\work\\" }, "E:\\" })), (OperationName { "work", 1 }));
    EXPECT_TRUE(entry_file_name(op_of(Kind::Delete { three, true })));
    EXPECT_TRUE(entry_file_name(op_of(Kind::Delete { three, false })));
    for (Kind kind : { Kind { Kind::Rename { three[0], "new.txt" } }, Kind { Kind::RenameMany { { { three[0], "x" } } } },
             Kind { Kind::NewFolder { "C:\\data", "New folder" } }, Kind { Kind::NewFile { "C:\\data", "a.txt" } } })
        EXPECT_FALSE(entry_file_name(op_of(kind)));
    EXPECT_FALSE(entry_file_name(op_of(Kind::Copy { { "D:\\", "D:\\a" }, "E:\\" })));
    EXPECT_FALSE(entry_file_name(op_of(Kind::Copy { {}, "E:\\" })));
    // An unpaired surrogate (its three-byte WTF-8 form) becomes U+FFFD.
    EXPECT_EQ(entry_file_name(op_of(Kind::Copy { { "C:\\x\\a\xED\xA0\x80"
                                                   "b" },
                  "E:\\" })),
        (OperationName { "a\uFFFDb", 1 }));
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
        { "\\\\?\\C:\\", std::nullopt },
        { "\\\\?\\C:\\long\\", "long" },
        { "a\\.\\.\\", "a" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(path_file_name(c.path), c.name) << c.path;
}

} // namespace
} // namespace vumo::app
