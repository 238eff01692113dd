#include "app/video_host/video_host_process.h"

#include "platform/channel.h"
#include "platform/log.h"
#include "platform/thread.h"

#include <fmt/format.h>

#include <optional>

namespace vumo::app {

namespace {

using namespace core::video_host;
using Clock = std::chrono::steady_clock;

struct Session {
    uint64_t number = 0;
    std::unique_ptr<VideoPlayer> player;
    VideoSize native;
    VideoSize picture;
    uint32_t limit_width = 0;
    uint32_t limit_height = 0;
    size_t next_slot = 0;
};

class Loop {
public:
    Loop(std::function<bool(std::string_view)> const& write_line, VideoPlayerOpener const& open,
        VideoHostTiming const& timing)
        : m_write_line(write_line)
        , m_open(open)
        , m_timing(timing)
    {
    }

    // True when the loop ended because the input closed.
    bool run(Receiver<Command>& commands)
    {
        bool closed = false;
        auto command_window_end = Clock::now();
        m_last_position = Clock::now();
        while (!m_failed) {
            std::chrono::milliseconds wait = m_timing.idle_limit;
            if (m_session) {
                bool const idle = m_session->player->is_paused() || m_session->player->is_ended();
                wait = idle && Clock::now() >= command_window_end ? m_timing.paused_wait : m_timing.playing_wait;
            }
            auto command = commands.recv_until(Clock::now() + wait);
            if (!command) {
                closed = command.error() == RecvError::Closed;
                if (closed || !m_session)
                    break;
            } else {
                command_window_end = Clock::now() + m_timing.command_window;
                act(*command);
            }
            if (m_session && !m_failed)
                pump();
        }
        m_session.reset();
        return closed;
    }

private:
    void write(Report const& report)
    {
        if (!m_write_line(encode_report(report)))
            m_failed = true;
    }

    void act(Command const& command)
    {
        if (auto const* open = std::get_if<Open>(&command)) {
            open_session(*open);
            return;
        }
        if (!m_session)
            return;
        VideoPlayer& player = *m_session->player;
        if (std::holds_alternative<Play>(command))
            player.play();
        else if (std::holds_alternative<Pause>(command))
            player.pause();
        else if (auto const* seek = std::get_if<Seek>(&command))
            player.seek(seek->seconds);
        else if (auto const* volume = std::get_if<Volume>(&command))
            player.set_volume(volume->level);
        else if (auto const* mute = std::get_if<Mute>(&command))
            player.set_muted(mute->muted);
        else if (std::holds_alternative<Close>(command)) {
            uint64_t const number = m_session->number;
            m_session.reset();
            write(Closed { number });
        }
    }

    void open_session(Open const& open)
    {
        m_session.reset();
        auto player = m_open(VideoOpenRequest { open.path, open.adapter, open.pid });
        if (!player) {
            write(ErrorReport { open.session, player.error().to_string() });
            return;
        }
        Session session { open.session, std::move(*player), {}, {}, open.max_width, open.max_height, 0 };
        VideoPlayer& p = *session.player;
        session.native = p.native_size().value_or(VideoSize {});
        std::vector<uint64_t> handles;
        bool const audio = p.has_audio();
        if (!(audio && session.native == VideoSize {})) {
            auto const size = video_display_size(session.native, p.aspect_ratio(), open.max_width, open.max_height);
            if (!size) {
                write(ErrorReport { open.session, "can't play the file: no picture" });
                return;
            }
            session.picture = *size;
            auto ring = p.make_ring(*size);
            if (!ring) {
                write(ErrorReport { open.session, ring.error().to_string() });
                return;
            }
            handles = std::move(*ring);
        }
        write(Opened { open.session, session.picture.width, session.picture.height, p.duration(), audio,
            std::move(handles), p.device_adapter() });
        m_session = std::move(session);
    }

    void pump()
    {
        Session& session = *m_session;
        VideoPlayer& player = *session.player;
        for (uint32_t event : player.take_engine_events()) {
            if (event == engine_event_error)
                write(ErrorReport { session.number, player.error_text() });
            else if (event == engine_event_paused)
                write(State { session.number, PlaybackState::Paused });
            else if (event == engine_event_playing)
                write(State { session.number, PlaybackState::Playing });
            else if (event == engine_event_ended)
                write(State { session.number, PlaybackState::Ended });
        }
        if (player.frame_due() && (player.ring_size() > 0 || !(session.native == VideoSize {}))) {
            if (auto const native = player.native_size();
                native && native->width != 0 && native->height != 0 && !(*native == session.native)) {
                session.native = *native;
                auto const size
                    = video_display_size(*native, player.aspect_ratio(), session.limit_width, session.limit_height);
                Result<std::vector<uint64_t>> ring = size ? player.make_ring(*size)
                                                          : Result<std::vector<uint64_t>>(vumo::Error::from_kind(
                                                              ErrorKind::Other, "can't play the file: no picture"));
                session.next_slot = 0;
                if (ring) {
                    session.picture = *size;
                    write(Resized { session.number, size->width, size->height, std::move(*ring) });
                } else {
                    write(
                        ErrorReport { session.number, fmt::format("new picture size: {}", ring.error().to_string()) });
                }
            }
            if (session.next_slot < player.ring_size()
                && player.copy_frame(session.next_slot, session.picture) == FrameCopy::Copied) {
                size_t const written = session.next_slot;
                session.next_slot = (session.next_slot + 1) % player.ring_size();
                write(Frame { session.number, written, player.current_time() });
                m_last_position = Clock::now();
                return;
            }
        }
        if (player.is_paused() || player.is_ended())
            return;
        auto const now = Clock::now();
        if (now >= m_last_position && now - m_last_position >= m_timing.position_every) {
            write(Position { session.number, player.current_time() });
            m_last_position = now;
        }
    }

    std::function<bool(std::string_view)> const& m_write_line;
    VideoPlayerOpener const& m_open;
    VideoHostTiming const& m_timing;
    std::optional<Session> m_session;
    Clock::time_point m_last_position;
    bool m_failed = false;
};

} // namespace

void serve_video_commands(core::LineReader input, std::function<bool(std::string_view)> const& write_line,
    VideoPlayerOpener const& open, VideoHostTiming const& timing)
{
    auto [sender, commands] = channel<Command>();
    auto reader = Thread::spawn(
        "video-host-in", [input = std::move(input), sender = std::move(sender)](std::stop_token) mutable {
            // The end of the input is the application gone: the loop must hear of it when the
            // reading ends, not when the thread is joined (its body, and a sender it captured,
            // live until then), or an open session would keep the host playing for nobody.
            Sender<Command> const out = std::move(sender);
            while (auto line = input.next_line()) {
                if (auto command = parse_command(*line)) {
                    if (!out.send(std::move(*command)))
                        return;
                }
            }
        });
    if (!reader)
        VUMO_LOG_ERROR("vumo_app::video_host", "failed to spawn thread {}: {}", "video-host-in", reader.error());
    Loop loop(write_line, open, timing);
    bool const input_closed = loop.run(commands);
    commands.close();
    // After an idle end or a failed write the reader may wait on input that never closes; it is let
    // loose, and the end of the process, which follows, does not wait for it.
    if (reader && !input_closed)
        let_loose(std::move(*reader));
}

} // namespace vumo::app
