#include "fileops/engine_sink.h"

#include "fileops/tests/tree_support.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::fileops {
namespace {

TEST(EngineSink, ARecycledFolderCountsOnceHoweverOftenItIsReported)
{
    test::ScratchFolder root(test::temp_folder());
    test::write_file(root.join("tree\\a.txt"), "a");
    auto progress = std::make_shared<OpProgress>();
    EngineSink sink(progress,
        { std::vector<ItemKey> { item_key(root.path(), "tree"), item_key(root.path(), "b.txt") }, std::nullopt });
    sink.post_delete(root.join("tree\\a.txt"), "a.txt", 0, "bin\\a.txt"); // inside: not counted
    sink.post_delete(root.join("TREE"), "tree", 0, "bin\\tree");
    sink.post_delete("\\\\?\\" + root.join("tree"), "tree", 0, "bin\\tree"); // reported again
    sink.post_delete(root.join("b.txt"), "b.txt", hr_file_not_found, std::nullopt); // already gone: done
    sink.post_delete(root.join("c.txt"), "c.txt", 0, "bin\\c.txt"); // not an item of this request
    EXPECT_EQ(progress->items_done.load(), 2u);

    auto every = std::make_shared<OpProgress>();
    EngineSink counting(every, {});
    counting.post_delete(root.join("x"), "x", static_cast<int32_t>(0x80070005), std::nullopt);
    counting.post_delete(root.join("y"), "y", 0, std::nullopt);
    EXPECT_EQ(every->items_done.load(), 2u);
    EXPECT_EQ(counting.recorder().failures().size(), 1u);
}

TEST(EngineSink, BytesOfCopiesAndOfMovesBetweenVolumes)
{
    test::ScratchFolder root(test::temp_folder());
    test::write_file(root.join("made.bin"), std::string(1000, 'x'));
    test::make_folder(root.join("folder"));
    auto progress = std::make_shared<OpProgress>();
    EngineSink sink(progress, {});
    sink.post_copy("C:\\src\\made.bin", "made.bin", 0, root.join("made.bin"));
    sink.post_copy("C:\\src\\folder", "folder", 0, root.join("folder")); // a folder adds no bytes
    EXPECT_EQ(progress->bytes_done.load(), 1000u);
    sink.post_move(root.join("elsewhere.bin"), "x", 0, root.join("made.bin")); // one volume: a rename
    EXPECT_EQ(progress->bytes_done.load(), 1000u);
    sink.post_move("Q:\\other\\made.bin", "x", 0, root.join("made.bin")); // from another volume
    EXPECT_EQ(progress->bytes_done.load(), 2000u);
    sink.post_copy("C:\\src\\ignored.bin", "x", 0x00270005, root.join("made.bin")); // ignored: not done
    EXPECT_EQ(progress->items_done.load(), 4u);
    EXPECT_EQ(sink.recorder().journal().size(), 5u); // a success code of the engine still made the item
}

TEST(EngineSink, ProgressFromTheEngineAndTheStop)
{
    auto progress = std::make_shared<OpProgress>();
    EngineSink sink(progress, {});
    progress->work_total = 99;
    sink.update_progress(0, 0);
    EXPECT_EQ(progress->work_total.load(), 0u);
    sink.update_progress(10, 4);
    EXPECT_EQ(progress->work_done.load(), 4u);
    EXPECT_EQ(sink.pre_delete(), 0);
    progress->stop_requested = true;
    EXPECT_EQ(sink.pre_delete(), hr_cancelled);
    EXPECT_EQ(sink.pre_rename("C:\\a", "C:\\", "b"), hr_cancelled);
}

} // namespace
} // namespace vumo::fileops
