#include "app/video_host/video_host_client.h"
#include "app/host_pipes.h"

#include <windows.h>

namespace vumo::app {

namespace {

using namespace core::video_host;

class ProcessVideoHost final : public VideoHostConnection {
public:
    ProcessVideoHost(PipedChild child, Receiver<Report> reports, Thread reader)
        : m_reports(std::move(reports))
        , m_host(std::move(child), std::move(reader))
    {
    }

    bool send_command(Command const& command) override
    {
        auto line = encode_command(command);
        if (!line)
            return false;
        return m_host.write_line(*line);
    }

    Receiver<Report>& reports() override { return m_reports; }

    bool has_ended() override { return m_host.has_ended(); }

private:
    Receiver<Report> m_reports;
    RunningHost m_host;
};

} // namespace

VideoHostLauncher process_video_host_launcher(
    HandleCloser close_handle, std::optional<std::wstring> program, std::vector<std::wstring> arguments)
{
    return [close_handle = std::move(close_handle), program = std::move(program),
               arguments = std::move(arguments)]() -> Result<std::unique_ptr<VideoHostConnection>> {
        auto child = VUMO_TRY(start_host_process(program, arguments, CREATE_NO_WINDOW, "video host"));
        auto [sender, reports] = channel<Report>();
        auto reader = Thread::spawn("video-host-read",
            [owned = std::move(child.output), sender = std::move(sender), close_handle](std::stop_token) mutable {
                // The sender goes when the host's output ends, not with the thread's body at the
                // join: a host that has gone is seen at once, not at the answer's deadline.
                Sender<Report> const out = std::move(sender);
                core::LineReader lines = pipe_lines(owned.get());
                while (auto line = lines.next_line()) {
                    auto report = parse_report(*line);
                    if (!report)
                        continue;
                    auto const handles = report_handles(*report);
                    // Nobody takes reports any more: the handles they carry are closed here.
                    if (!out.send(std::move(*report))) {
                        for (uint64_t handle : handles)
                            close_handle(handle);
                    }
                }
            });
        if (!reader)
            return reader.error();
        return std::unique_ptr<VideoHostConnection>(
            std::make_unique<ProcessVideoHost>(std::move(child), std::move(reports), std::move(*reader)));
    };
}

} // namespace vumo::app
