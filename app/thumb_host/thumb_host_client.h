#pragma once

// The application's side of the thumbnail hosts: video thumbnails, PDF pages and media facts
// asked of up to three host processes (one for videos and media facts, two for PDF pages, so two
// pages can be made at once). Each call starts a host when its slot has none, sends one request
// line and waits for the reply with the same id: at most 8 seconds after the request or after a
// reply of another id. A host that does not answer in time is ended and replaced on the next
// call; one that ends while a request waits is replaced at once and the request sent again, once.
// After a host fails to start, its slot starts none for 60 seconds.
//
// Threads: any worker; a call holds its slot for the whole exchange and may block for several
// seconds. Each running host has a reader thread, "thumb-host-read".

#include "core/media/thumb_host_messages.h"
#include "core/media/thumbnail_jobs.h"
#include "platform/channel.h"
#include "platform/error.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::app {

// One running host as the client speaks to it. Dropping it ends the host: the process is ended,
// waited for, and its handles and pipes closed.
class ThumbHostConnection {
public:
    virtual ~ThumbHostConnection() = default;
    // Writes the line and its line feed; false when the host cannot be written to.
    virtual bool write_line(std::string_view line) = 0;
    // The next reply read from the host; Closed once its output has ended.
    virtual Result<core::thumb_host::Reply, RecvError> next_reply(std::chrono::steady_clock::time_point deadline)
        = 0;
};

using ThumbHostLauncher = std::function<Result<std::unique_ptr<ThumbHostConnection>>()>;

// Starts the given program with these arguments (this program with --thumb-host by default),
// below normal priority and without a window, in the application's job.
ThumbHostLauncher process_thumb_host_launcher(
    std::optional<std::wstring> program = std::nullopt, std::vector<std::wstring> arguments = { L"--thumb-host" });

class ThumbHostClient final : public core::ThumbnailHosts {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds reply_timeout { 8 };
    static constexpr std::chrono::seconds start_pause { 60 };

    explicit ThumbHostClient(
        ThumbHostLauncher launcher = process_thumb_host_launcher(),
        Clock clock = [] { return std::chrono::steady_clock::now(); });

    // The errors are "thumbnail host can't start: " and what failed.
    Result<std::optional<RgbaPicture>> video_thumbnail(std::string_view path, uint32_t max_side) override;
    Result<std::optional<RgbaPicture>> pdf_thumbnail(std::string_view path, uint32_t max_side) override;
    Result<std::optional<core::thumb_host::MediaDetails>> media_details(std::string_view path);

    // For tests: the id the slot's next request gets, and whether a host runs in it.
    struct SlotFacts {
        uint64_t next_id = 0;
        bool running = false;
    };
    SlotFacts media_slot_facts();

private:
    struct Slot {
        std::mutex mutex;
        std::unique_ptr<ThumbHostConnection> host;
        std::optional<std::chrono::steady_clock::time_point> next_start;
        uint64_t last_id = 0;
    };

    Result<std::optional<core::thumb_host::Reply>> ask(
        Slot& slot, core::thumb_host::ThumbKind kind, std::string_view path, uint32_t max_side);
    Result<std::optional<RgbaPicture>> picture(
        Slot& slot, core::thumb_host::ThumbKind kind, std::string_view path, uint32_t max_side);
    Result<void> start(Slot& slot);

    ThumbHostLauncher m_launcher;
    Clock m_clock;
    Slot m_media;
    std::array<Slot, 2> m_pdf;
    std::atomic<uint64_t> m_pdf_turn { 0 };
};

} // namespace vumo::app
