#include "app/thumb_host/thumb_host_client.h"
#include "app/host_pipes.h"
#include "platform/thread.h"

#include <windows.h>

namespace vumo::app {

namespace {

using core::thumb_host::Reply;

class ProcessThumbHost final : public ThumbHostConnection {
public:
    ProcessThumbHost(PipedChild child, Receiver<Reply> replies, Thread reader)
        : m_replies(std::move(replies))
        , m_host(std::move(child), std::move(reader))
    {
    }

    bool write_line(std::string_view line) override { return m_host.write_line(line); }

    Result<Reply, RecvError> next_reply(std::chrono::steady_clock::time_point deadline) override
    {
        return m_replies.recv_until(deadline);
    }

private:
    Receiver<Reply> m_replies;
    RunningHost m_host;
};

} // namespace

ThumbHostLauncher process_thumb_host_launcher(std::optional<std::wstring> program, std::vector<std::wstring> arguments)
{
    return [program = std::move(program),
               arguments = std::move(arguments)]() -> Result<std::unique_ptr<ThumbHostConnection>> {
        auto child = VUMO_TRY(
            start_host_process(program, arguments, CREATE_NO_WINDOW | BELOW_NORMAL_PRIORITY_CLASS, "thumbnail host"));
        auto [sender, replies] = channel<Reply>();
        // The reader owns the output's read end; it closes when the reader ends, or at once
        // when the thread cannot start.
        auto reader = Thread::spawn(
            "thumb-host-read", [owned = std::move(child.output), sender = std::move(sender)](std::stop_token) mutable {
                // The sender goes when the host's output ends, not with the thread's body at the
                // join: a host that has gone is seen at once, not at the answer's deadline.
                Sender<Reply> const out = std::move(sender);
                core::LineReader lines = pipe_lines(owned.get());
                while (auto line = lines.next_line()) {
                    if (auto reply = core::thumb_host::parse_reply(*line)) {
                        if (!out.send(std::move(*reply)))
                            return;
                    }
                }
            });
        if (!reader)
            return reader.error();
        return std::unique_ptr<ThumbHostConnection>(
            std::make_unique<ProcessThumbHost>(std::move(child), std::move(replies), std::move(*reader)));
    };
}

} // namespace vumo::app
