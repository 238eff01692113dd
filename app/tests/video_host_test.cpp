#include "app/tests/host_input.h"
#include "app/video_host/video_host_client.h"
#include "app/video_host/video_host_process.h"
#include "platform/com_ptr.h"
#include "platform/testing/child_process.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"
#include "platform/windows/graphics_dlls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vumo::app {
namespace {

using namespace std::chrono_literals;
using namespace core::video_host;

core::LineReader lines_of(std::vector<std::string> lines, std::function<void()> before_end = {})
{
    std::string text;
    for (auto const& line : lines)
        text += line + "\n";
    return host_input(std::move(text), std::move(before_end));
}

std::string command(Command const& c) { return *encode_command(c); }

// A player whose engine the test scripts: frames due, size changes and events.
struct Script {
    std::vector<uint32_t> events;
    int frames_due = 0;
    std::deque<VideoSize> sizes; // native sizes given one after the other (the last stays)
    bool audio = false;
    std::vector<std::string> calls;
    int rings = 0;
    bool player_gone = false;
};

class ScriptedPlayer final : public VideoPlayer {
public:
    explicit ScriptedPlayer(std::shared_ptr<Script> script)
        : m_script(std::move(script))
    {
    }
    ~ScriptedPlayer() override { m_script->player_gone = true; }
    std::optional<double> duration() override { return 63.2; }
    bool has_audio() override { return m_script->audio; }
    uint64_t device_adapter() override { return 70254; }
    std::optional<VideoSize> native_size() override
    {
        if (m_script->sizes.empty())
            return VideoSize {};
        VideoSize const size = m_script->sizes.front();
        if (m_script->sizes.size() > 1)
            m_script->sizes.pop_front();
        return size;
    }
    std::optional<std::pair<uint32_t, uint32_t>> aspect_ratio() override { return std::nullopt; }
    void play() override { m_script->calls.push_back("play"); }
    void pause() override { m_script->calls.push_back("pause"); }
    void seek(double seconds) override { m_script->calls.push_back(fmt::format("seek {}", seconds)); }
    void set_volume(double level) override { m_script->calls.push_back(fmt::format("volume {}", level)); }
    void set_muted(bool muted) override { m_script->calls.push_back(fmt::format("mute {}", muted)); }
    bool is_paused() override { return false; }
    bool is_ended() override { return false; }
    double current_time() override { return 1.5; }
    std::vector<uint32_t> take_engine_events() override { return std::exchange(m_script->events, {}); }
    std::string error_text() override { return "media engine error 4 (no details)"; }
    bool frame_due() override
    {
        if (m_script->frames_due == 0)
            return false;
        --m_script->frames_due;
        return true;
    }
    Result<std::vector<uint64_t>> make_ring(VideoSize) override
    {
        ++m_script->rings;
        uint64_t const base = 100 * static_cast<uint64_t>(m_script->rings);
        m_ring = 3;
        return std::vector<uint64_t> { base + 1, base + 2, base + 3 };
    }
    size_t ring_size() override { return m_ring; }
    FrameCopy copy_frame(size_t, VideoSize) override { return FrameCopy::Copied; }

private:
    std::shared_ptr<Script> m_script;
    size_t m_ring = 0;
};

// Runs a host loop over the input lines. The input ends once they are read, or, with
// `stay_for_reports`, once that many reports are written (at most 30 s later): the application
// that waits for what the engine delivers in its own time before it goes.
std::vector<std::string> run_host(std::vector<std::string> input, std::shared_ptr<Script> script,
    std::chrono::milliseconds idle_limit = 200ms, size_t stay_for_reports = 0)
{
    struct Written {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> reports;
    };
    auto written = std::make_shared<Written>();
    std::function<void()> stay;
    if (stay_for_reports > 0) {
        stay = [written, stay_for_reports] {
            std::unique_lock lock(written->mutex);
            written->changed.wait_for(lock, 30s, [&] { return written->reports.size() >= stay_for_reports; });
        };
    }
    VideoHostTiming timing;
    timing.idle_limit = idle_limit;
    serve_video_commands(
        lines_of(std::move(input), std::move(stay)),
        [written](std::string_view line) {
            std::lock_guard lock(written->mutex);
            written->reports.emplace_back(line);
            written->changed.notify_all();
            return true;
        },
        [script](VideoOpenRequest const& request) -> Result<std::unique_ptr<VideoPlayer>> {
            if (request.adapter == 0)
                return Error::from_kind(
                    ErrorKind::Other, "can't share frames with Vumo's adapter: Vumo's adapter isn't known");
            return std::unique_ptr<VideoPlayer>(std::make_unique<ScriptedPlayer>(script));
        },
        timing);
    std::lock_guard lock(written->mutex);
    return written->reports;
}

TEST(VideoHostProcess, OpensPlaysAndCloses)
{
    auto script = std::make_shared<Script>();
    script->sizes = { { 1920, 1080 } };
    script->events = { 13 };
    script->frames_due = 1;
    auto const reports = run_host({ command(Open { 3, "C:\\clip.mp4", 70254, 1, 1280, 720 }), command(Play {}),
                                      command(Seek { -5 }), command(Close {}), command(Pause {}) },
        script);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0],
        R"({"report":"opened","session":3,"width":1280,"height":720,"duration":63.2,"has_audio":false,"handles":[101,102,103],"adapter":70254})");
    EXPECT_EQ(reports.back(), R"({"report":"closed","session":3})");
    EXPECT_NE(std::find(reports.begin(), reports.end(), R"({"report":"state","session":3,"state":"playing"})"),
        reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), R"({"report":"frame","session":3,"index":0,"position":1.5})"),
        reports.end());
    // Commands after Close, with no session open, do nothing.
    EXPECT_EQ(script->calls, (std::vector<std::string> { "play", "seek -5" }));
}

TEST(VideoHostProcess, ErrorsAndSessionsWithoutAPicture)
{
    auto script = std::make_shared<Script>();
    auto reports = run_host({ command(Open { 1, "C:\\a.mp4", 0, 1, 100, 100 }) }, script);
    EXPECT_EQ(reports,
        (std::vector<std::string> {
            R"({"report":"error","session":1,"text":"can't share frames with Vumo's adapter: Vumo's adapter isn't known"})" }));

    // Sound without a picture: no ring.
    script->audio = true;
    reports = run_host({ command(Open { 2, "C:\\a.m4a", 5, 1, 100, 100 }) }, script);
    EXPECT_EQ(reports[0],
        R"({"report":"opened","session":2,"width":0,"height":0,"duration":63.2,"has_audio":true,"handles":[],"adapter":70254})");
    // No sound and no size: no picture.
    script->audio = false;
    reports = run_host({ command(Open { 3, "C:\\a.bin", 5, 1, 100, 100 }) }, script);
    EXPECT_EQ(reports[0], R"({"report":"error","session":3,"text":"can't play the file: no picture"})");
}

TEST(VideoHostProcess, TheEndOfTheInputClosesAPlayingSessionAndEndsTheHost)
{
    // The application is gone while a clip plays: the host must not play on for nobody. No idle
    // limit can end it here, only the end of the input.
    auto script = std::make_shared<Script>();
    script->sizes = { { 640, 360 } };
    auto const reports = run_host(
        { command(Open { 5, "C:\\v.mp4", 5, 1, 640, 360 }), command(Play {}) }, script, std::chrono::hours(1));
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports[0].starts_with(R"({"report":"opened","session":5,)")) << reports[0];
    EXPECT_TRUE(script->player_gone);
}

TEST(VideoHostProcess, ASizeChangeWritesResizedBeforeTheFrameOfTheNewRing)
{
    auto script = std::make_shared<Script>();
    script->sizes = { { 640, 360 }, { 640, 360 }, { 320, 180 } };
    script->frames_due = 2;
    // The frames come while the session plays, after the Open is read: the application stays for them.
    auto const reports = run_host({ command(Open { 4, "C:\\v.mp4", 5, 1, 4000, 4000 }) }, script, 200ms, 4);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[1], R"({"report":"frame","session":4,"index":0,"position":1.5})");
    EXPECT_EQ(reports[2], R"({"report":"resized","session":4,"width":320,"height":180,"handles":[201,202,203]})");
    EXPECT_EQ(reports[3], R"({"report":"frame","session":4,"index":0,"position":1.5})");
}

TEST(VideoDisplaySize, FitsAndWidens)
{
    struct {
        VideoSize native;
        std::optional<std::pair<uint32_t, uint32_t>> aspect;
        uint32_t limit_width, limit_height;
        std::optional<VideoSize> shown;
    } const cases[] = {
        { { 1920, 1080 }, std::nullopt, 1280, 720, VideoSize { 1280, 720 } },
        { { 1920, 1080 }, std::nullopt, 4000, 4000, VideoSize { 1920, 1080 } },
        { { 1920, 1080 }, std::nullopt, 0, 0, VideoSize { 1, 1 } },
        { { 720, 480 }, std::pair { 32u, 27u }, 4000, 4000, VideoSize { 853, 480 } },
        { { 720, 480 }, std::pair { 3u, 2u }, 4000, 4000, VideoSize { 720, 480 } },
        { { 720, 480 }, std::pair { 1u, 1u }, 4000, 4000, VideoSize { 720, 480 } },
        { { 720, 480 }, std::pair { 3u, 1u }, 4000, 4000, VideoSize { 720, 480 } },
        { { 0, 480 }, std::nullopt, 100, 100, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(video_display_size(c.native, c.aspect, c.limit_width, c.limit_height), c.shown);
    EXPECT_EQ(seek_target(-5, 10), 0);
    EXPECT_EQ(seek_target(50, 10), 10);
    EXPECT_EQ(seek_target(50, std::numeric_limits<double>::infinity()), 50);
    EXPECT_EQ(volume_level(1.7), 1.0);
    EXPECT_EQ(volume_level(-0.2), 0.0);
}

// A host the test steers for the client side.
class FakeVideoHost final : public VideoHostConnection {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> written;
        int started = 0;
        bool answer = true; // answers Open with Opened and Close with Closed
        bool exit_before_answer = false;
    };
    explicit FakeVideoHost(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
        auto [sender, receiver] = channel<Report>();
        m_sender = std::move(sender);
        m_reports = std::move(receiver);
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->started;
    }
    bool send_command(Command const& c) override
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->written.push_back(*encode_command(c));
        if (m_shared->exit_before_answer) {
            m_sender.close();
            return true;
        }
        if (!m_shared->answer)
            return true;
        if (auto const* open = std::get_if<Open>(&c)) {
            m_session = open->session;
            m_sender.send(Opened { open->session, 64, 36, std::nullopt, false, { 7, 8, 9 }, open->adapter + 1 });
        } else if (std::holds_alternative<Close>(c)) {
            m_sender.send(Closed { m_session });
        }
        return true;
    }
    Receiver<Report>& reports() override { return m_reports; }
    bool has_ended() override { return false; }

private:
    std::shared_ptr<Shared> m_shared;
    Sender<Report> m_sender;
    Receiver<Report> m_reports;
    uint64_t m_session = 0;
};

// Whether the session's reports channel closes within `limit`, the reports before that passed over.
bool reports_end(VideoSession& session, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto report = session.reports().recv_until(deadline);
        if (!report)
            return report.error() == RecvError::Closed;
    }
}

struct ClosedHandles {
    std::mutex mutex;
    std::vector<uint64_t> handles;
};

TEST(VideoHostClient, SessionsKeepTheirHostAndCloseHandles)
{
    auto shared = std::make_shared<FakeVideoHost::Shared>();
    auto closed = std::make_shared<ClosedHandles>();
    VideoHostService service(
        [shared]() -> Result<std::unique_ptr<VideoHostConnection>> {
            return std::unique_ptr<VideoHostConnection>(std::make_unique<FakeVideoHost>(shared));
        },
        [closed](uint64_t handle) {
            std::lock_guard lock(closed->mutex);
            closed->handles.push_back(handle);
        });
    test::LogCapture log;
    {
        VideoSession first = service.open_video_session("C:\\a.mp4", 64, 36, 0x1234, 99);
        EXPECT_EQ(first.session(), 1u);
        auto opened = first.reports().recv_for(20s);
        ASSERT_TRUE(opened);
        EXPECT_TRUE(std::holds_alternative<Opened>(*opened));
        first.frame_handles().with_locked([](auto& handles) { handles = { 7, 8, 9 }; });
    }
    // The view's handles were closed when it dropped the session; the host is kept.
    for (int i = 0; i < 2000 && !service.has_kept_host(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(service.has_kept_host());
    {
        std::lock_guard lock(closed->mutex);
        EXPECT_EQ(closed->handles, (std::vector<uint64_t> { 7, 8, 9 }));
    }
    VideoSession second = service.open_video_session("C:\\b.mp4", 64, 36, 0x1234, 99);
    EXPECT_EQ(second.session(), 2u);
    ASSERT_TRUE(second.reports().recv_for(20s));
    EXPECT_EQ(shared->started, 1);
    // A host that never answers Close (its engine stuck in shutting down) still ends the view's
    // session, and is ended rather than kept.
    {
        std::lock_guard lock(shared->mutex);
        shared->answer = false;
    }
    second.send(Close {});
    EXPECT_TRUE(reports_end(second, 20s));
    EXPECT_FALSE(service.has_kept_host());
    auto const lines = log.starting_with("video C:\\a.mp4: opened");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
        "video C:\\a.mp4: opened, 64 x 36, length unknown, sound: false, adapter 0x1235 (not Vumo's)");
}

TEST(VideoHostClient, HostsThatFailGiveErrors)
{
    auto shared = std::make_shared<FakeVideoHost::Shared>();
    auto launcher = [shared]() -> Result<std::unique_ptr<VideoHostConnection>> {
        return std::unique_ptr<VideoHostConnection>(std::make_unique<FakeVideoHost>(shared));
    };
    auto now = std::chrono::steady_clock::time_point {} + 1000s;
    VideoHostService service(
        launcher, [](uint64_t) {}, [&] { return now; }, 300ms);
    auto error_of = [](VideoSession& session) -> std::string {
        auto report = session.reports().recv_for(20s);
        if (!report)
            return "no report";
        auto const* error = std::get_if<ErrorReport>(&*report);
        return error ? error->text : "not an error";
    };
    {
        test::EnvVarGuard blocked("VUMO_TEST_HOST_BLOCKED", "1");
        VideoSession session = service.open_video_session("C:\\a.mp4", 1, 1, 1, 1);
        EXPECT_EQ(error_of(session), "the video host can't start: blocked (test)");
        session.end_host_at_close();
        VideoSession again = service.open_video_session("C:\\a.mp4", 1, 1, 1, 1);
        EXPECT_EQ(error_of(again), "the video host can't start (tried recently)");
    }
    now += 61s;
    shared->answer = false;
    VideoSession silent = service.open_video_session("C:\\a.mp4", 1, 1, 1, 1);
    EXPECT_EQ(error_of(silent), "the video host didn't answer");
    shared->exit_before_answer = true;
    int const before = shared->started;
    VideoSession dying = service.open_video_session("C:\\a.mp4", 1, 1, 1, 1);
    EXPECT_EQ(error_of(dying), "the video host ended");
    EXPECT_EQ(shared->started, before + 2); // replaced once, then given up
}

TEST(VideoHostClient, OpenedLogLines)
{
    EXPECT_EQ(opened_log_line("C:\\v.mp4", Opened { 1, 1280, 720, 63.24, true, {}, 0xabc }, 0xabc),
        "video C:\\v.mp4: opened, 1280 x 720, 63.2 s, sound: true, adapter 0xabc (Vumo's)");
    EXPECT_EQ(opened_log_line("C:\\a.m4a", Opened { 1, 0, 0, std::nullopt, true, {}, 0 }, 5),
        "video C:\\a.m4a: opened, 0 x 0, length unknown, sound: true, adapter 0x0 (not Vumo's)");
}

TEST(VideoHostClient, TheRealHostRefusesAnUnknownAdapter)
{
    std::wstring const vumo = vumo::test::program_beside_test(L"vumo.exe");
    if (GetFileAttributesW(vumo.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "vumo.exe is not built beside the tests";
    VideoHostService service(
        process_video_host_launcher(close_shared_texture_handle, vumo), close_shared_texture_handle);
    test::TempDir dir;
    dir.write_file("clip.mp4", "not really a video");
    VideoSession session = service.open_video_session(dir.join("clip.mp4"), 640, 360, 0, GetCurrentProcessId());
    auto report = session.reports().recv_for(30s);
    ASSERT_TRUE(report);
    auto const* error = std::get_if<ErrorReport>(&*report);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "can't share frames with Vumo's adapter: Vumo's adapter isn't known");
}

// The LUID of the first adapter DXGI lists, packed as the commands carry it; 0 when there is none.
uint64_t first_adapter()
{
    ComPtr<IDXGIFactory1> factory;
    if (FAILED(windows::create_dxgi_factory1(__uuidof(IDXGIFactory1), factory.put_void())) || !factory)
        return 0;
    ComPtr<IDXGIAdapter1> adapter;
    DXGI_ADAPTER_DESC1 description {};
    if (FAILED(factory->EnumAdapters1(0, adapter.put())) || !adapter || FAILED(adapter->GetDesc1(&description)))
        return 0;
    return uint64_t(uint32_t(description.AdapterLuid.HighPart)) << 32 | description.AdapterLuid.LowPart;
}

// A clip of the media fixtures (tools/fixtures/make-media-fixtures.sh).
std::string clip(std::wstring_view name)
{
    return to_utf8(vumo::test::program_beside_test(L"..\\test-data\\media\\" + std::wstring(name)));
}

TEST(VideoHostProcess, TheSystemEnginesFramesReachTheLoop)
{
    uint64_t const adapter = first_adapter();
    ASSERT_NE(adapter, 0u);
    // The application stays until three frames have come (or 30 seconds), then goes.
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> reports;
        int frames = 0;
    };
    auto progress = std::make_shared<Progress>();
    std::string const input = command(Open { 1, clip(L"silent.mp4"), adapter, GetCurrentProcessId(), 320, 180 }) + "\n"
        + command(Play {}) + "\n";
    serve_video_commands(
        host_input(input,
            [progress] {
                std::unique_lock lock(progress->mutex);
                progress->changed.wait_for(lock, 30s, [&] { return progress->frames >= 3; });
            }),
        [progress](std::string_view line) {
            std::lock_guard lock(progress->mutex);
            progress->reports.emplace_back(line);
            if (line.starts_with(R"({"report":"frame",)"))
                ++progress->frames;
            progress->changed.notify_all();
            return true;
        },
        [](VideoOpenRequest request) {
            request.frames_in_process = true;
            return open_video_player(request);
        });
    std::lock_guard lock(progress->mutex);
    ASSERT_FALSE(progress->reports.empty());
    auto const first = parse_report(progress->reports[0]);
    ASSERT_TRUE(first && std::holds_alternative<Opened>(*first)) << progress->reports[0];
    auto const& opened = std::get<Opened>(*first);
    EXPECT_EQ(opened.width, 160u);
    EXPECT_EQ(opened.height, 90u);
    EXPECT_NEAR(opened.duration.value_or(0), 2, 0.1);
    EXPECT_FALSE(opened.has_audio);
    EXPECT_EQ(opened.handles, (std::vector<uint64_t> { 0, 0, 0 }));
    EXPECT_GE(progress->frames, 3);
    // The frames go round the ring in order.
    size_t expected = 0;
    for (auto const& line : progress->reports) {
        auto const report = parse_report(line);
        ASSERT_TRUE(report) << line;
        if (auto const* frame = std::get_if<Frame>(&*report)) {
            EXPECT_EQ(frame->index, expected);
            expected = (expected + 1) % 3;
        }
    }
}

// Waits at most `limit` for a report of the kind `Wanted`, passing over the others.
template<class Wanted> std::optional<Wanted> next_of(VideoSession& session, std::chrono::milliseconds limit)
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (auto report = session.reports().recv_until(deadline)) {
        if (auto const* wanted = std::get_if<Wanted>(&*report))
            return *wanted;
    }
    return std::nullopt;
}

TEST(VideoHostClient, TheRealHostPlaysSoundWithoutAPictureAndCloses)
{
    std::wstring const vumo = vumo::test::program_beside_test(L"vumo.exe");
    ASSERT_NE(GetFileAttributesW(vumo.c_str()), INVALID_FILE_ATTRIBUTES);
    VideoHostService service(
        process_video_host_launcher(close_shared_texture_handle, vumo), close_shared_texture_handle);
    VideoSession session
        = service.open_video_session(clip(L"tone.m4a"), 640, 360, first_adapter(), GetCurrentProcessId());
    auto const opened = next_of<Opened>(session, 30s);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->width, 0u);
    EXPECT_EQ(opened->height, 0u);
    EXPECT_TRUE(opened->has_audio);
    EXPECT_TRUE(opened->handles.empty());
    session.send(Play {});
    ASSERT_TRUE(next_of<Position>(session, 30s));
    ASSERT_TRUE(next_of<Position>(session, 30s));
    session.send(Close {});
    // The view's reports end with the session. The host answered Closed in time: it is kept.
    EXPECT_TRUE(reports_end(session, 30s));
    EXPECT_TRUE(service.has_kept_host());
}

TEST(VideoHostClient, TheRealHostSharesFramesOrSaysWhyNot)
{
    std::wstring const vumo = vumo::test::program_beside_test(L"vumo.exe");
    ASSERT_NE(GetFileAttributesW(vumo.c_str()), INVALID_FILE_ATTRIBUTES);
    VideoHostService service(
        process_video_host_launcher(close_shared_texture_handle, vumo), close_shared_texture_handle);
    VideoSession session
        = service.open_video_session(clip(L"silent.mp4"), 640, 360, first_adapter(), GetCurrentProcessId());
    auto report = session.reports().recv_for(30s);
    ASSERT_TRUE(report);
    // Windows shares the ring; Wine's textures have no keyed mutex, which the host names.
    if (auto const* opened = std::get_if<Opened>(&*report)) {
        EXPECT_EQ(opened->handles.size(), 3u);
        for (uint64_t handle : opened->handles)
            close_shared_texture_handle(handle);
    } else {
        auto const* error = std::get_if<ErrorReport>(&*report);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->text.starts_with("can't share frames with Vumo's adapter: keyed mutex: ")) << error->text;
    }
}

} // namespace
} // namespace vumo::app
