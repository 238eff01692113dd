#include "fileops/shell_notify.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vumo::fileops {
namespace {

using Event = ShellChange::Event;

TEST(ShellNotify, SmallBatchesGivePerItemNotices)
{
    struct {
        std::vector<FileChange> changes;
        std::vector<ShellChange> expect;
    } const cases[] = {
        { { FileChange::moved("C:\\d\\a.txt", "C:\\d\\b.txt", false) },
            { { "C:\\d\\a.txt", "C:\\d\\b.txt", Event::RenameItem } } },
        { { FileChange::moved("C:\\d\\sub", "C:\\D\\renamed", true) },
            { { "C:\\d\\sub", "C:\\D\\renamed", Event::RenameFolder } } },
        { { FileChange::moved("C:\\a\\x.txt", "C:\\b\\x.txt", false) },
            { { "C:\\a\\x.txt", "C:\\b\\x.txt", Event::RenameItem }, { "C:\\a\\x.txt", std::nullopt, Event::Delete },
                { "C:\\b\\x.txt", std::nullopt, Event::Create } } },
        { { FileChange::created("\\\\?\\C:\\n", true), FileChange::removed("C:\\o.txt", false) },
            { { "C:\\n", std::nullopt, Event::MakeFolder }, { "C:\\o.txt", std::nullopt, Event::Delete } } },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shell_changes_for(cases[i].changes), cases[i].expect);
    }
}

TEST(ShellNotify, LargeBatchesUpdateEachFolderOnce)
{
    std::vector<FileChange> created;
    for (int i = 0; i < 64; ++i)
        created.push_back(FileChange::created(fmt::format("C:\\d\\f{}", i), false));
    EXPECT_EQ(shell_changes_for(created).size(), 64u);
    created.push_back(FileChange::created("C:\\d\\last", false));
    EXPECT_EQ(
        shell_changes_for(created), (std::vector<ShellChange> { { "C:\\d", std::nullopt, Event::UpdateFolder } }));

    std::vector<FileChange> moves;
    for (int i = 0; i < 100; ++i)
        moves.push_back(FileChange::moved(fmt::format("C:\\A\\f{}", i), fmt::format("C:\\B\\f{}", i), false));
    EXPECT_EQ(shell_changes_for(moves),
        (std::vector<ShellChange> {
            { "C:\\A", std::nullopt, Event::UpdateFolder }, { "C:\\B", std::nullopt, Event::UpdateFolder } }));
}

TEST(ShellNotify, FolderUpdatesOncePerPlaceThenTheBinIcon)
{
    std::vector<ShellChange> sent;
    int icons = 0;
    set_shell_notifier_for_testing({ [&](ShellChange const& c) { sent.push_back(c); }, [&] { ++icons; } });
    std::vector<std::string> const folders = { "C:\\Bin", "\\\\?\\C:\\bin", "C:\\other" };
    notify_folders_updated(folders);
    notify_folders_updated({});
    set_shell_notifier_for_testing({});
    EXPECT_EQ(sent,
        (std::vector<ShellChange> {
            { "C:\\Bin", std::nullopt, Event::UpdateFolder }, { "C:\\other", std::nullopt, Event::UpdateFolder } }));
    EXPECT_EQ(icons, 2);
    EXPECT_EQ(shell_event_value(Event::RenameFolder), 0x20000u);
}

} // namespace
} // namespace vumo::fileops
