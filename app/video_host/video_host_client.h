#pragma once

// The application's side of video playback. A video view opens a VideoSession for a file: a
// channel for its commands and a channel on which the host's reports for that file arrive. Behind
// it a session thread, "video-session", gets a host (the one idle host the application keeps, or
// a new process), sends Open, passes commands and reports on, replaces a host that dies before it
// answered (once), and at the end keeps the host for the next session or ends it. Frame textures
// arrive as handles already valid in this process; whoever holds a report owns its handles, and
// this side closes those of every report it does not hand to the view.
//
// Threads: the view owns its VideoSession; "video-session" runs each session; each host has a
// reader, "video-host-read".

#include "core/media/video_host_messages.h"
#include "platform/channel.h"
#include "platform/error.h"
#include "platform/locked.h"
#include "platform/thread.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vumo::app {

// One running host as this side holds it. Dropping it ends the host (kill, wait, close).
class VideoHostConnection {
public:
    virtual ~VideoHostConnection() = default;
    // Writes one command line; false when the host cannot be written to.
    virtual bool send_command(core::video_host::Command const& command) = 0;
    // The host's reports, in the order it wrote them; closed once its output ended.
    virtual Receiver<core::video_host::Report>& reports() = 0;
    // Whether the process has ended (asked without waiting).
    virtual bool has_ended() = 0;
};

using VideoHostLauncher = std::function<Result<std::unique_ptr<VideoHostConnection>>()>;
using HandleCloser = std::function<void(uint64_t)>;

// This program with --video-host, without a window, in the application's job.
VideoHostLauncher process_video_host_launcher(HandleCloser close_handle, std::optional<std::wstring> program = {},
    std::vector<std::wstring> arguments = { L"--video-host" });

class VideoHostService;

class VideoSession {
public:
    VideoSession(VideoSession&&) noexcept;
    VideoSession& operator=(VideoSession&&) = delete;
    // Ends the session as Close does, and closes the frame handles the view still holds.
    ~VideoSession();

    uint64_t session() const { return m_session; }
    // Play, Pause, Seek, Volume, Mute or Close.
    void send(core::video_host::Command command);
    Receiver<core::video_host::Report>& reports() { return m_reports; }
    // Ends the host at the close instead of keeping it.
    void end_host_at_close() { m_end_host->store(true); }
    // The frame handles the view holds and has not closed yet.
    Locked<std::vector<uint64_t>>& frame_handles() { return m_frame_handles; }

private:
    friend class VideoHostService;
    VideoSession(uint64_t session, Sender<core::video_host::Command> commands,
        Receiver<core::video_host::Report> reports, std::shared_ptr<std::atomic<bool>> end_host, HandleCloser close);

    uint64_t m_session = 0;
    Sender<core::video_host::Command> m_commands;
    Receiver<core::video_host::Report> m_reports;
    std::shared_ptr<std::atomic<bool>> m_end_host;
    HandleCloser m_close;
    Locked<std::vector<uint64_t>> m_frame_handles;
};

// The process-wide state of video playback: the kept idle host, the start pause, the session
// numbers, and the session threads.
class VideoHostService {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds start_pause { 60 };

    VideoHostService(
        VideoHostLauncher launcher, HandleCloser close_handle,
        Clock clock = [] { return std::chrono::steady_clock::now(); },
        std::chrono::milliseconds answer_deadline = std::chrono::seconds(15));
    // Waits for the session threads.
    ~VideoHostService();

    // Never fails: a session that cannot be served delivers an Error report.
    VideoSession open_video_session(
        std::string path, uint32_t max_width, uint32_t max_height, uint64_t adapter, uint32_t process_id);

    bool has_kept_host();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// "video {}: opened, {} x {}, {}, sound: {}, adapter {:#x} ({})".
std::string opened_log_line(std::string_view path, core::video_host::Opened const& opened, uint64_t adapter_sent);

} // namespace vumo::app
