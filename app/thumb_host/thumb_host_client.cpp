#include "app/thumb_host/thumb_host_client.h"

#include "core/image/thumbnail_codec.h"
#include "core/media/host_lines.h"
#include "platform/environment.h"
#include "platform/log.h"

#include <fmt/format.h>

namespace vumo::app {

namespace {

constexpr char const* log_target = "vumo_app::thumb_host";

using core::thumb_host::Reply;
using core::thumb_host::ThumbKind;

Error start_failure(std::string_view text)
{
    return Error::from_kind(ErrorKind::Other, fmt::format("thumbnail host can't start: {}", text));
}

} // namespace

ThumbHostClient::ThumbHostClient(ThumbHostLauncher launcher, Clock clock)
    : m_launcher(std::move(launcher))
    , m_clock(std::move(clock))
{
}

Result<void> ThumbHostClient::start(Slot& slot)
{
    if (slot.next_start && m_clock() < *slot.next_start)
        return Error::from_kind(ErrorKind::Other, "started recently and failed");
    auto host = [&]() -> Result<std::unique_ptr<ThumbHostConnection>> {
        if (environment_variable("VUMO_TEST_HOST_BLOCKED"))
            return Error::from_kind(ErrorKind::Other, "blocked (test)");
        return m_launcher();
    }();
    if (!host) {
        VUMO_LOG_WARN(log_target, "thumbnail host can't start: {}", host.error().to_string());
        slot.next_start = m_clock() + start_pause;
        return host.error();
    }
    slot.next_start.reset();
    slot.host = std::move(*host);
    return {};
}

Result<std::optional<Reply>> ThumbHostClient::ask(Slot& slot, ThumbKind kind, std::string_view path, uint32_t max_side)
{
    for (int attempts = 0; attempts < 2;) {
        if (!slot.host)
            VUMO_TRY(start(slot));
        uint64_t const id = ++slot.last_id;
        auto const line = core::thumb_host::encode_request({ id, kind, std::string(path), max_side });
        if (!line)
            return line.error();
        ++attempts;
        if (!slot.host->write_line(*line)) {
            slot.host.reset();
            continue;
        }
        auto deadline = std::chrono::steady_clock::now() + reply_timeout;
        for (;;) {
            auto reply = slot.host->next_reply(deadline);
            if (reply) {
                if (reply->id == id)
                    return std::optional<Reply>(std::move(*reply));
                deadline = std::chrono::steady_clock::now() + reply_timeout;
                continue;
            }
            if (reply.error() == RecvError::Empty) {
                VUMO_LOG_WARN(log_target, "thumbnail host: no thumbnail of {} after {} ms, ending it", path,
                    std::chrono::duration_cast<std::chrono::milliseconds>(reply_timeout).count());
                slot.host.reset();
                return std::optional<Reply> {};
            }
            VUMO_LOG_INFO(log_target, "thumbnail host exited reading {} (try {})", path, attempts);
            slot.host.reset();
            break;
        }
    }
    return std::optional<Reply> {};
}

Result<std::optional<RgbaPicture>> ThumbHostClient::picture(
    Slot& slot, ThumbKind kind, std::string_view path, uint32_t max_side)
{
    auto reply = ask(slot, kind, path, max_side);
    if (!reply)
        return start_failure(reply.error().to_string());
    if (!*reply || !(*reply)->picture)
        return std::optional<RgbaPicture> {};
    auto const bytes = core::from_hex(*(*reply)->picture);
    if (!bytes)
        return std::optional<RgbaPicture> {};
    return core::decode_thumbnail(*bytes);
}

Result<std::optional<RgbaPicture>> ThumbHostClient::video_thumbnail(std::string_view path, uint32_t max_side)
{
    std::lock_guard lock(m_media.mutex);
    return picture(m_media, ThumbKind::Video, path, max_side);
}

Result<std::optional<RgbaPicture>> ThumbHostClient::pdf_thumbnail(std::string_view path, uint32_t max_side)
{
    // The first free slot; when both are busy, take turns waiting for one of them.
    for (auto& slot : m_pdf) {
        std::unique_lock lock(slot.mutex, std::try_to_lock);
        if (lock.owns_lock())
            return picture(slot, ThumbKind::Pdf, path, max_side);
    }
    Slot& slot = m_pdf[m_pdf_turn.fetch_add(1) % 2];
    std::lock_guard lock(slot.mutex);
    return picture(slot, ThumbKind::Pdf, path, max_side);
}

Result<std::optional<core::thumb_host::MediaDetails>> ThumbHostClient::media_details(std::string_view path)
{
    std::lock_guard lock(m_media.mutex);
    auto reply = ask(m_media, ThumbKind::Details, path, 0);
    if (!reply)
        return start_failure(reply.error().to_string());
    if (!*reply)
        return std::optional<core::thumb_host::MediaDetails> {};
    return (*reply)->details;
}

ThumbHostClient::SlotFacts ThumbHostClient::media_slot_facts()
{
    std::lock_guard lock(m_media.mutex);
    return { m_media.last_id + 1, m_media.host != nullptr };
}

} // namespace vumo::app
