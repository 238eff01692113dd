#include "app/shell_host/shell_host_slots.h"

#include <gtest/gtest.h>

namespace vumo::app {
namespace {

// A host record whose request lines the test reads.
std::pair<ShellHost, Receiver<std::string>> host_record()
{
    auto [sender, receiver] = channel<std::string>();
    return { ShellHost { next_shell_host_id(), std::move(sender) }, std::move(receiver) };
}

void empty_slots()
{
    for (ShellHostSlot* slot : { &shell_host_slot(), &spare_host_slot() }) {
        std::lock_guard lock(slot->mutex);
        slot->host.reset();
    }
}

TEST(ShellHostSlots, ReleasesReachTheHostThatHoldsTheMenu)
{
    empty_slots();
    EXPECT_EQ(*encode_host_request(ReleaseMenu { 7 }), R"({"Release":{"session":7}})");
    auto [current, current_lines] = host_record();
    auto [spare, spare_lines] = host_record();
    EXPECT_GT(spare.id, current.id);
    uint64_t const current_id = current.id;
    uint64_t const spare_id = spare.id;
    {
        std::lock_guard lock(shell_host_slot().mutex);
        shell_host_slot().host = std::move(current);
    }
    {
        std::lock_guard lock(spare_host_slot().mutex);
        spare_host_slot().host = std::move(spare);
    }
    send_to_menu_host(ReleaseMenu { 3 }, spare_id);
    EXPECT_EQ(spare_lines.try_recv(), "{\"Release\":{\"session\":3}}\n");
    EXPECT_FALSE(current_lines.try_recv());
    send_to_menu_host(ReleaseMenu { 4 }, current_id);
    EXPECT_EQ(current_lines.try_recv(), "{\"Release\":{\"session\":4}}\n");
    // A host that is gone gets nothing.
    send_to_menu_host(ReleaseMenu { 5 }, spare_id + 100);
    EXPECT_FALSE(current_lines.try_recv());
    EXPECT_FALSE(spare_lines.try_recv());
    empty_slots();
}

TEST(ShellHostSlots, OnlyTheSpareStillInItsSlotIsRetired)
{
    empty_slots();
    auto [first, first_lines] = host_record();
    uint64_t const first_id = first.id;
    {
        std::lock_guard lock(spare_host_slot().mutex);
        spare_host_slot().host = std::move(first);
    }
    // Taken into use before its time is up: left alone.
    {
        std::scoped_lock lock(spare_host_slot().mutex, shell_host_slot().mutex);
        shell_host_slot().host = std::exchange(spare_host_slot().host, std::nullopt);
    }
    retire_spare_host(first_id, [] {});
    {
        std::lock_guard lock(shell_host_slot().mutex);
        EXPECT_TRUE(shell_host_slot().host);
    }
    // A newer spare is not the one the thread was started for.
    auto [newer, newer_lines] = host_record();
    uint64_t const newer_id = newer.id;
    {
        std::lock_guard lock(spare_host_slot().mutex);
        spare_host_slot().host = std::move(newer);
    }
    retire_spare_host(first_id, [] {});
    {
        std::lock_guard lock(spare_host_slot().mutex);
        EXPECT_TRUE(spare_host_slot().host);
    }
    retire_spare_host(newer_id, [] {});
    {
        std::lock_guard lock(spare_host_slot().mutex);
        EXPECT_FALSE(spare_host_slot().host);
    }
    // Dropping the record closed its channel.
    EXPECT_EQ(newer_lines.try_recv().error(), RecvError::Closed);
    empty_slots();
}

} // namespace
} // namespace vumo::app
