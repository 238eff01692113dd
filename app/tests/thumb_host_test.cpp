#include "app/tests/host_input.h"
#include "app/thumb_host/thumb_host_client.h"
#include "app/thumb_host/thumb_host_process.h"
#include "core/image/thumbnail_codec.h"
#include "core/media/host_lines.h"
#include "platform/testing/child_process.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using core::thumb_host::MediaDetails;
using core::thumb_host::Reply;

core::LineReader lines_of(std::string text) { return host_input(std::move(text)); }

class FakeServices final : public ThumbHostServices {
public:
    std::optional<RgbaPicture> video(std::string_view path, uint32_t max_side) override
    {
        calls.push_back(fmt::format("video {} {}", path, max_side));
        if (path.find("none") != std::string_view::npos)
            return std::nullopt;
        return RgbaPicture { std::vector<uint8_t>(16, 200), 2, 2 };
    }
    std::optional<RgbaPicture> pdf(std::string_view path, uint32_t max_side) override
    {
        calls.push_back(fmt::format("pdf {} {}", path, max_side));
        return std::nullopt;
    }
    std::optional<MediaDetails> details(std::string_view path) override
    {
        calls.push_back(fmt::format("details {}", path));
        return media_details_from(63'500'0000, 0, 0, 128'000, 0, 0);
    }
    std::vector<std::string> calls;
};

TEST(ThumbHostProcess, AnswersEveryRequestInOrderAndEndsWithItsInput)
{
    FakeServices services;
    std::vector<std::string> replies;
    serve_thumb_requests(
        lines_of("{\"id\":1,\"path\":\"a.mp4\",\"max_side\":96}\n"
                 "not a request\n"
                 "{\"id\":2,\"kind\":\"Pdf\",\"path\":\"b.pdf\",\"max_side\":256}\r\n"
                 "{\"id\":3,\"kind\":\"Details\",\"path\":\"c.mp4\",\"max_side\":0}\n"
                 "{\"id\":4,\"path\":\"none.mp4\",\"max_side\":96}"),
        [&](std::string_view line) {
            replies.emplace_back(line);
            return true;
        },
        // Only the end of the input can end the loop in time.
        services, std::chrono::hours(1));
    EXPECT_EQ(services.calls,
        (std::vector<std::string> { "video a.mp4 96", "pdf b.pdf 256", "details c.mp4", "video none.mp4 96" }));
    ASSERT_EQ(replies.size(), 4u);
    auto const first = core::thumb_host::parse_reply(replies[0]);
    ASSERT_TRUE(first && first->picture);
    auto const picture = core::decode_thumbnail(*core::from_hex(*first->picture));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(replies[1], R"({"id":2,"picture":null,"details":null})");
    EXPECT_EQ(replies[2],
        R"({"id":3,"picture":null,"details":{"width":null,"height":null,"duration_ms":63500,"bitrate":128000}})");
    EXPECT_EQ(replies[3], R"({"id":4,"picture":null,"details":null})");
}

TEST(ThumbHostProcess, EndsWhenIdleOrWhenItsOutputFails)
{
    // Input that never ends: only the idle limit ends the loop.
    struct Blocked {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
    };
    auto blocked = std::make_shared<Blocked>();
    core::LineReader never([blocked](std::span<uint8_t>) -> core::IoResult<size_t> {
        std::unique_lock lock(blocked->mutex);
        blocked->released.wait_for(lock, 30s, [&] { return blocked->open; });
        return size_t { 0 };
    });
    FakeServices services;
    auto const started = std::chrono::steady_clock::now();
    serve_thumb_requests(
        std::move(never), [](std::string_view) { return true; }, services, 50ms);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    {
        std::lock_guard lock(blocked->mutex);
        blocked->open = true;
    }
    blocked->released.notify_all();

    int writes = 0;
    serve_thumb_requests(
        lines_of("{\"id\":1,\"path\":\"a\",\"max_side\":1}\n{\"id\":2,\"path\":\"b\",\"max_side\":1}\n"),
        [&](std::string_view) {
            ++writes;
            return false;
        },
        services);
    EXPECT_EQ(writes, 1);
}

TEST(ThumbHostProcess, MediaDetailsRules)
{
    struct {
        uint64_t duration;
        uint32_t total, video, audio, width, height;
        std::optional<MediaDetails> details;
    } const cases[] = {
        { 0, 0, 0, 0, 0, 0, std::nullopt },
        { 9999, 0, 0, 0, 0, 0, MediaDetails { std::nullopt, std::nullopt, 0, std::nullopt } },
        { 635'000'000, 0, 0, 0, 1920, 0, MediaDetails { std::nullopt, std::nullopt, 63500, std::nullopt } },
        { 0, 0, 0, 0, 1920, 0, std::nullopt },
        { 0, 0, 0, 96'000, 0, 0, MediaDetails { std::nullopt, std::nullopt, std::nullopt, 96'000 } },
        { 0, 5'000'000, 4'000'000, 96'000, 1920, 1080, MediaDetails { 1920, 1080, std::nullopt, 5'000'000 } },
        { 0, 0, 4'000'000, 96'000, 0, 0, MediaDetails { std::nullopt, std::nullopt, std::nullopt, 4'000'000 } },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(media_details_from(c.duration, c.total, c.video, c.audio, c.width, c.height), c.details);
    }
}

// A host the test steers: replies are queued by the test, and lines written are kept.
struct FakeHostShared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> written;
    std::deque<Result<Reply, RecvError>> replies;
    int started = 0;
    int running = 0;
    int most_running = 0;
    bool answer_written = true; // reply to each request with its own id
    bool hold = false; // keep every request waiting until released
};

class FakeHost final : public ThumbHostConnection {
public:
    explicit FakeHost(std::shared_ptr<FakeHostShared> shared)
        : m_shared(std::move(shared))
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->started;
        m_shared->most_running = std::max(m_shared->most_running, ++m_shared->running);
    }
    ~FakeHost() override
    {
        std::lock_guard lock(m_shared->mutex);
        --m_shared->running;
    }
    bool write_line(std::string_view line) override
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->written.emplace_back(line);
        if (m_shared->answer_written) {
            auto const request = core::thumb_host::parse_request(line);
            m_shared->replies.push_back(Reply { request->id, std::nullopt, MediaDetails { 1, 2, 3, 4 } });
        }
        m_shared->changed.notify_all();
        return true;
    }
    Result<Reply, RecvError> next_reply(std::chrono::steady_clock::time_point deadline) override
    {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait_until(lock, deadline, [&] { return !m_shared->hold && !m_shared->replies.empty(); });
        if (m_shared->hold || m_shared->replies.empty())
            return std::unexpected(RecvError::Empty);
        auto reply = std::move(m_shared->replies.front());
        m_shared->replies.pop_front();
        return reply;
    }

private:
    std::shared_ptr<FakeHostShared> m_shared;
};

ThumbHostLauncher fake_launcher(std::shared_ptr<FakeHostShared> shared)
{
    return [shared]() -> Result<std::unique_ptr<ThumbHostConnection>> {
        return std::unique_ptr<ThumbHostConnection>(std::make_unique<FakeHost>(shared));
    };
}

TEST(ThumbHostClient, StaleRepliesAreSkipped)
{
    auto shared = std::make_shared<FakeHostShared>();
    shared->answer_written = false;
    shared->replies.push_back(Reply { 7, std::nullopt, MediaDetails { 9, 9, 9, 9 } });
    shared->replies.push_back(Reply { 1, std::nullopt, MediaDetails { 1, 2, 3, 4 } });
    ThumbHostClient client(fake_launcher(shared));
    auto const details = client.media_details("C:\\a.mp4");
    ASSERT_TRUE(details);
    EXPECT_EQ(*details, (MediaDetails { 1, 2, 3, 4 }));
    EXPECT_EQ(
        shared->written, (std::vector<std::string> { R"({"id":1,"kind":"Details","path":"C:\\a.mp4","max_side":0})" }));
}

TEST(ThumbHostClient, ABlockedStartPausesItsSlotForAMinute)
{
    auto shared = std::make_shared<FakeHostShared>();
    auto now = std::chrono::steady_clock::time_point {} + 1000s;
    ThumbHostClient client(fake_launcher(shared), [&] { return now; });
    {
        vumo::test::EnvVarGuard blocked("VUMO_TEST_HOST_BLOCKED", "");
        vumo::test::LogCapture log;
        auto const first = client.video_thumbnail("C:\\a.mp4", 96);
        ASSERT_FALSE(first);
        EXPECT_EQ(first.error().context(), "thumbnail host can't start: blocked (test)");
        EXPECT_EQ(log.starting_with("thumbnail host can't start: blocked (test)").size(), 1u);
        now += 59s;
        auto const second = client.media_details("C:\\a.mp4");
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error().context(), "thumbnail host can't start: started recently and failed");
        EXPECT_EQ(log.records().size(), 1u);
        // The PDF slots have pauses of their own.
        auto const pdf = client.pdf_thumbnail("C:\\a.pdf", 96);
        ASSERT_FALSE(pdf);
        EXPECT_EQ(pdf.error().context(), "thumbnail host can't start: blocked (test)");
    }
    now += 2s;
    EXPECT_TRUE(client.video_thumbnail("C:\\a.mp4", 96));
    EXPECT_EQ(shared->started, 1);
}

TEST(ThumbHostClient, APathThatIsNotUnicodeFailsWithoutAPause)
{
    auto shared = std::make_shared<FakeHostShared>();
    ThumbHostClient client(fake_launcher(shared));
    auto const refused = client.video_thumbnail("C:\\\xED\xA0\x80.mp4", 96);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().context(), "thumbnail host can't start: path contains invalid UTF-8 characters");
    EXPECT_TRUE(client.media_slot_facts().running);
    EXPECT_TRUE(client.media_details("C:\\b.mp4"));
    EXPECT_EQ(shared->started, 1);
    // The refused request used up its id.
    EXPECT_EQ(shared->written.size(), 1u);
    EXPECT_NE(shared->written[0].find("\"id\":2"), std::string::npos);
}

TEST(ThumbHostClient, TwoPdfPagesAtOnceAndAThirdWaits)
{
    auto shared = std::make_shared<FakeHostShared>();
    shared->hold = true;
    ThumbHostClient client(fake_launcher(shared));
    std::vector<Thread> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(*Thread::spawn(fmt::format("pdf-{}", i), [&client, i](std::stop_token) {
            static_cast<void>(client.pdf_thumbnail(fmt::format("C:\\{}.pdf", i), 96));
        }));
    }
    {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait_for(lock, 20s, [&] { return shared->written.size() >= 2; });
        EXPECT_EQ(shared->written.size(), 2u);
        EXPECT_EQ(shared->running, 2);
        shared->hold = false;
    }
    shared->changed.notify_all();
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(shared->written.size(), 3u);
    EXPECT_EQ(shared->most_running, 2);
}

ThumbHostLauncher helper_launcher(std::wstring_view helper)
{
    return process_thumb_host_launcher(vumo::test::own_test_program(),
        { L"--gtest_also_run_disabled_tests", L"--gtest_filter=ThumbHostHelper." + std::wstring(helper) });
}

// Misbehaving hosts: this test program running one of these cases.
TEST(ThumbHostHelper, DISABLED_NeverAnswers)
{
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) { }
}

TEST(ThumbHostHelper, DISABLED_ExitsOnEveryRequest)
{
    char buffer[256];
    DWORD got = 0;
    static_cast<void>(ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr));
    ExitProcess(3);
}

TEST(ThumbHostClient, AHostThatNeverAnswersIsEndedAfterEightSeconds)
{
    ThumbHostClient client(helper_launcher(L"DISABLED_NeverAnswers"));
    vumo::test::LogCapture log;
    auto const started = std::chrono::steady_clock::now();
    auto const picture = client.video_thumbnail("C:\\slow.mp4", 96);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(*picture);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 8s);
    EXPECT_EQ(log.starting_with("thumbnail host: no thumbnail of C:\\slow.mp4 after 8000 ms, ending it").size(), 1u);
    EXPECT_FALSE(client.media_slot_facts().running);
    EXPECT_EQ(client.media_slot_facts().next_id, 2u);
}

TEST(ThumbHostClient, AHostThatExitsIsReplacedOnce)
{
    ThumbHostClient client(helper_launcher(L"DISABLED_ExitsOnEveryRequest"));
    vumo::test::LogCapture log;
    auto const details = client.media_details("C:\\gone.mp4");
    ASSERT_TRUE(details);
    EXPECT_FALSE(*details);
    auto const lines = log.starting_with("thumbnail host exited reading C:\\gone.mp4");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "thumbnail host exited reading C:\\gone.mp4 (try 1)");
    EXPECT_EQ(lines[1].message, "thumbnail host exited reading C:\\gone.mp4 (try 2)");
    EXPECT_EQ(client.media_slot_facts().next_id, 3u);
}

TEST(ThumbHostClient, TheRealHostAnswers)
{
    std::wstring const vumo = vumo::test::program_beside_test(L"vumo.exe");
    if (GetFileAttributesW(vumo.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "vumo.exe is not built beside the tests";
    vumo::test::TempDir dir;
    dir.write_file("clip.mp4", "not really a video");
    ThumbHostClient client(process_thumb_host_launcher(vumo));
    EXPECT_EQ(client.media_slot_facts().next_id, 1u);
    // Wine's shell has no property handlers: a file it knows nothing about has no details.
    auto const details = client.media_details(dir.join("clip.mp4"));
    ASSERT_TRUE(details) << details.error().to_string();
    EXPECT_FALSE(*details);
    EXPECT_TRUE(client.media_slot_facts().running);
    // A side the shell cannot take is answered without a picture.
    auto const huge = client.video_thumbnail(dir.join("clip.mp4"), 3'000'000'000u);
    ASSERT_TRUE(huge);
    EXPECT_FALSE(*huge);
    EXPECT_EQ(client.media_slot_facts().next_id, 3u);
    // A PDF that is not one gives no picture.
    auto const pdf = client.pdf_thumbnail(dir.join("clip.mp4"), 96);
    ASSERT_TRUE(pdf);
    EXPECT_FALSE(*pdf);
}

} // namespace
} // namespace vumo::app
