#include "indexd/service_client.h"

#include "core/index/storage.h"
#include "indexd/client.h"

#include <algorithm>
#include <span>
#include <utility>

namespace vumo::indexd {

namespace {

// The same place on a Windows volume, however the two texts spell it ("c:/" and "C:\").
bool same_root(std::string_view a, std::string_view b)
{
    auto const below = core::index::relative_components(a, b);
    return below && below->empty() && core::index::relative_components(b, a);
}

} // namespace

DaemonIndexClient::DaemonIndexClient(std::shared_ptr<IndexDaemonClient> daemon, std::vector<std::string> volumes)
    : m_daemon(std::move(daemon))
    , m_volumes(std::move(volumes))
{
}

std::vector<std::string> DaemonIndexClient::volumes() { return m_volumes; }

Result<core::index_service::FollowHandle> DaemonIndexClient::follow(
    std::string const& root, core::index::Cursor cursor, core::index_service::FollowCallback callback)
{
    if (!m_daemon)
        return std::unexpected(Error::from_kind(ErrorKind::Other, unavailable_text));
    auto guard = m_daemon->follow(root, cursor, std::move(callback));
    if (!guard)
        return std::unexpected(guard.error());
    // The handle owns the guard: the service dropping its handle is what stops the follow.
    return core::index_service::FollowHandle(std::make_shared<FollowGuard>(std::move(*guard)));
}

core::IoResult<void> DaemonIndexClient::list(std::string const& volume, core::index::ListingBatchStep const& step)
{
    // The daemon wants the root as given ("C:\"), however the caller spelt it.
    auto const root = std::find_if(
        m_volumes.begin(), m_volumes.end(), [&](std::string const& known) { return same_root(known, volume); });
    if (!m_daemon || root == m_volumes.end())
        return std::unexpected(
            core::IoError::from_kind(core::IoErrorKind::Unsupported, "the index service does not list " + volume));
    // Empty batches carry nothing; they pass through all the same, because they are how the build
    // gets to say stop while the daemon is still connecting or reading.
    auto const listed
        = m_daemon->list(*root, [&](std::vector<Listed> batch) { return step(std::span<Listed const>(batch)); });
    if (!listed)
        return std::unexpected(listing_error(listed.error()));
    return {};
}

core::IoError listing_error(Error const& error)
{
    using core::IoError;
    using core::IoErrorKind;
    switch (error.kind()) {
    case ErrorKind::Os:
        return IoError::from_os_code(error.code());
    case ErrorKind::Unsupported:
        return IoError::from_kind(IoErrorKind::Unsupported, std::string(error.context()));
    case ErrorKind::NotFound:
        return IoError::from_kind(IoErrorKind::NotFound, std::string(error.context()));
    case ErrorKind::InvalidInput:
        return IoError::from_kind(IoErrorKind::InvalidInput, std::string(error.context()));
    case ErrorKind::Cancelled:
        // The step asked to stop; the daemon client's error has no text of its own.
        return IoError::from_kind(IoErrorKind::Other, "listing stopped");
    case ErrorKind::TimedOut:
    case ErrorKind::Other:
        break;
    }
    return IoError::from_kind(IoErrorKind::Other, error.to_string());
}

} // namespace vumo::indexd
