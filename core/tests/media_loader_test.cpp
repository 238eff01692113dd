#include "core/media/loader.h"
#include "core/media/media_key.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vumo::core {
namespace {

using namespace std::chrono_literals;

TEST(MediaKey, ComparesPathsAsPaths)
{
    struct {
        std::string_view a;
        std::string_view b;
        bool same;
    } const cases[] = {
        { "C:\\a\\b.jpg", "C:\\a\\b.jpg", true },
        { "C:\\a\\b.jpg", "C:/a/b.jpg", true },
        { "C:\\photos\\", "C:\\photos", true },
        { "C:\\a\\\\b", "C:\\a\\b", true },
        { "C:\\a\\B.jpg", "C:\\a\\b.jpg", false }, // letter case counts
        { "\\\\server\\share", "\\server\\share", false },
        { "\\a", "a", false },
        { "C:\\a", "C:\\a\\b", false },
        { "", "", true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(fmt::format("{} | {}", c.a, c.b));
        EXPECT_EQ(same_path(c.a, c.b), c.same);
        if (c.same) {
            EXPECT_EQ(path_hash(c.a), path_hash(c.b));
        }
    }
}

TEST(MediaKey, EveryFieldCountsButTheCachesLeaveOutTheKind)
{
    MediaKey const base { "C:\\a.jpg", 5, 100, 256, MediaKind::Thumbnail };
    MediaKey other = base;
    other.path = "C:/a.jpg/";
    EXPECT_EQ(base, other);
    EXPECT_EQ(MediaKeyHash {}(base), MediaKeyHash {}(other));

    other = base;
    other.modified.reset();
    EXPECT_NE(base, other); // an absent time differs from any present one
    other = base;
    other.file_size = 6;
    EXPECT_NE(base, other);
    other = base;
    other.size = 96;
    EXPECT_NE(base, other);

    other = base;
    other.kind = MediaKind::VideoThumbnail;
    EXPECT_NE(base, other);
    EXPECT_TRUE(same_cached_picture(base, other));
    EXPECT_EQ(CachedPictureHash {}(base), CachedPictureHash {}(other));
}

// A job whose runs the test lets go of one by one, and that records which thread ran what.
class GatedJob {
public:
    void run(int key)
    {
        std::unique_lock lock(m_mutex);
        m_started.push_back(key);
        m_threads.insert(current_thread_name());
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open > 0 || m_open_all; });
        if (!m_open_all)
            --m_open;
        m_finished.push_back(key);
        m_changed.notify_all();
    }
    void release(int count = 1)
    {
        std::lock_guard lock(m_mutex);
        m_open += count;
        m_changed.notify_all();
    }
    void release_all()
    {
        std::lock_guard lock(m_mutex);
        m_open_all = true;
        m_changed.notify_all();
    }
    // Waits (for at most a generous while) until `count` jobs have started.
    std::vector<int> wait_started(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 20s, [&] { return m_started.size() >= count; });
        return m_started;
    }
    std::vector<int> wait_finished(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 20s, [&] { return m_finished.size() >= count; });
        return m_finished;
    }
    std::set<std::string> threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> m_started;
    std::vector<int> m_finished;
    std::set<std::string> m_threads;
    int m_open = 0;
    bool m_open_all = false;
};

template<class Predicate> bool eventually(Predicate predicate)
{
    auto const deadline = std::chrono::steady_clock::now() + 20s;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(Loader, StartsNoMoreWorkersThanItsLimitAndNamesThem)
{
    GatedJob job;
    Loader<int> loader("thumbnail", 3, 30s, [&](int key) { job.run(key); });
    loader.submit({ 1, 2, 3, 4, 5 });
    EXPECT_EQ(loader.worker_count(), 3u);
    auto const started = job.wait_started(3);
    EXPECT_EQ(std::set<int>(started.begin(), started.end()), (std::set<int> { 1, 2, 3 }));
    EXPECT_EQ(job.threads(), (std::set<std::string> { "thumbnail-0", "thumbnail-1", "thumbnail-2" }));
    job.release_all();
    job.wait_finished(5);
    EXPECT_EQ(loader.worker_count(), 3u);
}

TEST(Loader, ANewListReplacesTheQueue)
{
    GatedJob job;
    Loader<int> loader("one", 1, 30s, [&](int key) { job.run(key); });
    loader.submit({ 1, 2, 3 });
    job.wait_started(1);
    // 2 and 3 are no longer wanted; 1 is in flight and not queued again.
    loader.submit({ 4, 1 });
    job.release_all();
    EXPECT_EQ(job.wait_finished(2), (std::vector<int> { 1, 4 }));
    // Submitting nothing empties the queue; keys done stay done until acknowledged.
    loader.submit({});
    loader.submit({ 1, 4 });
    loader.acknowledge(4);
    loader.submit({ 1, 4 });
    EXPECT_EQ(job.wait_finished(3), (std::vector<int> { 1, 4, 4 }));
}

TEST(Loader, IdleWorkersTakeWorkBeforeNewOnesStart)
{
    GatedJob job;
    job.release_all();
    Loader<int> loader("idle", 3, 30s, [&](int key) { job.run(key); });
    loader.submit({ 1, 2, 3 });
    job.wait_finished(3);
    // All three are waiting for work: two more keys start no thread.
    ASSERT_TRUE(eventually([&] { return loader.worker_count() == 3; }));
    loader.submit({ 4, 5 });
    EXPECT_EQ(loader.worker_count(), 3u);
    job.wait_finished(5);
}

TEST(Loader, AJobThatThrowsCanRunAgain)
{
    int runs = 0;
    std::mutex mutex;
    Loader<int> loader("throws", 1, 30s, [&](int) {
        std::lock_guard lock(mutex);
        if (++runs == 1)
            throw std::runtime_error("failed");
    });
    loader.submit({ 7 });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return runs == 1;
    }));
    // Wait until the key is out of flight: then it is not done either, so a submit runs it.
    ASSERT_TRUE(eventually([&] {
        loader.submit({ 7 });
        std::lock_guard lock(mutex);
        return runs == 2;
    }));
}

TEST(Loader, AWorkerEndsWhenIdleAndTheNextTakesTheFreeIndex)
{
    GatedJob job;
    job.release_all();
    Loader<int> loader("short", 2, 20ms, [&](int key) { job.run(key); });
    loader.submit({ 1 });
    job.wait_finished(1);
    ASSERT_TRUE(eventually([&] { return loader.worker_count() == 0; }));
    loader.submit({ 2 });
    job.wait_finished(2);
    EXPECT_EQ(job.threads(), (std::set<std::string> { "short-0" }));
}

} // namespace
} // namespace vumo::core
