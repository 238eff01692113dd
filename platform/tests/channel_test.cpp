#include "platform/channel.h"

#include "platform/once.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vumo;
using namespace std::chrono_literals;

TEST(Channel, ManyProducersEachKeepTheirOrderAndCloseEndsTheStream)
{
    auto [tx, rx] = channel<std::pair<int, int>>();
    constexpr int producers = 4, per_producer = 5000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([p, tx = tx] {
            for (int i = 0; i < per_producer; ++i)
                ASSERT_TRUE(tx.send({ p, i }));
        });
    }
    tx.close();
    std::vector<int> next(producers, 0);
    int received = 0;
    while (auto item = rx.recv()) {
        auto [p, i] = *item;
        ASSERT_EQ(i, next[p]) << "producer " << p << " out of order";
        ++next[p];
        ++received;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(received, producers * per_producer);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Closed);
}

TEST(Channel, DeadlinesAndEmptiness)
{
    auto [tx, rx] = channel<std::unique_ptr<int>>();
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(rx.recv_for(30ms).error(), RecvError::Empty);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    std::thread late([&tx] {
        std::this_thread::sleep_for(20ms);
        tx.send(std::make_unique<int>(7));
    });
    auto item = rx.recv_for(5s);
    late.join();
    ASSERT_TRUE(item);
    EXPECT_EQ(**item, 7);
}

TEST(Channel, SendFailsOnceTheReceiverIsGoneAndDropsTheItem)
{
    auto [tx, rx] = channel<std::shared_ptr<int>>();
    auto payload = std::make_shared<int>(1);
    ASSERT_TRUE(tx.send(payload));
    EXPECT_EQ(payload.use_count(), 2);
    rx.close();
    EXPECT_EQ(payload.use_count(), 1); // the queued copy went with the receiver
    EXPECT_TRUE(tx.is_closed());
    EXPECT_FALSE(tx.send(payload));
    EXPECT_EQ(payload.use_count(), 1);
}

TEST(Channel, BlockedReceiverWakesWhenTheLastSenderGoes)
{
    auto [tx, rx] = channel<int>();
    auto copy = tx;
    std::thread closer([tx = std::move(tx), copy = std::move(copy)]() mutable {
        std::this_thread::sleep_for(20ms);
        tx.close();
        std::this_thread::sleep_for(20ms);
        copy.close();
    });
    EXPECT_EQ(rx.recv(), std::nullopt);
    closer.join();
}

TEST(Channel, WaiterIsWokenOnceBySendOrByTheLastSenderAndNotAfterCancel)
{
    auto [tx, rx] = channel<int>();
    auto waiter = *rx.waiter();
    int wakes = 0;
    ASSERT_TRUE(waiter.wake_when_ready([&] { ++wakes; }));
    tx.send(1);
    tx.send(2); // the wake is one-shot
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(waiter.wake_when_ready([&] { ++wakes; })) << "items are queued: take them instead of waiting";
    EXPECT_EQ(waiter.try_recv(), 1);
    EXPECT_EQ(waiter.try_recv(), 2);
    EXPECT_EQ(waiter.try_recv(), std::unexpected(RecvError::Empty));

    ASSERT_TRUE(waiter.wake_when_ready([&] { ++wakes; }));
    waiter.cancel_wake();
    tx.send(3);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(waiter.try_recv(), 3);

    auto copy = tx;
    ASSERT_TRUE(waiter.wake_when_ready([&] { ++wakes; }));
    tx.close();
    EXPECT_EQ(wakes, 1) << "another sender is left";
    copy.close();
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(waiter.try_recv(), std::unexpected(RecvError::Closed));
    EXPECT_FALSE(waiter.wake_when_ready([&] { ++wakes; }));

    Receiver<int> moved_from = std::move(rx);
    EXPECT_FALSE(rx.waiter().has_value());
    EXPECT_EQ(rx.try_recv(), std::unexpected(RecvError::Closed));
}

TEST(OnceCell, ConcurrentFirstCallersMakeTheValueOnce)
{
    OnceCell<std::string> cell;
    EXPECT_EQ(cell.get(), nullptr);
    std::atomic<int> made { 0 };
    std::vector<std::thread> threads;
    std::vector<std::string const*> seen(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            seen[t] = &cell.get_or_init([&] {
                ++made;
                std::this_thread::sleep_for(10ms);
                return std::string("made once");
            });
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(std::ranges::all_of(seen, [&](auto* p) { return p == cell.get(); }));
    EXPECT_FALSE(cell.set("second"));
    EXPECT_EQ(*cell.get(), "made once");
}
