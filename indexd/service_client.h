#pragma once

// The index service's way to the daemon: it lists and follows the volumes it was given through an
// IndexDaemonClient, and turns the daemon client's errors into the I/O errors the index build
// reads. Follow events go to the service's callback as the daemon client delivers them, on its
// "vumo-indexd-follow" thread; a listing runs on the caller's thread.

#include "core/fs/io_error.h"
#include "core/index/build.h"
#include "core/index_service/client.h"
#include "indexd/forward.h"
#include "platform/error.h"

#include <memory>
#include <string>
#include <vector>

namespace vumo::indexd {

class DaemonIndexClient final : public core::index_service::IndexClient {
public:
    // `volumes` are the drive roots ("C:\") the daemon is asked to list; the daemon has no list of
    // its own to offer. Without a daemon client nothing can be listed or followed.
    DaemonIndexClient(std::shared_ptr<IndexDaemonClient> daemon, std::vector<std::string> volumes);

    std::vector<std::string> volumes() override;
    Result<core::index_service::FollowHandle> follow(
        std::string const& root, core::index::Cursor cursor, core::index_service::FollowCallback callback) override;
    // Unsupported, without asking the daemon, for a volume that is not one of the given roots.
    core::IoResult<void> list(std::string const& volume, core::index::ListingBatchStep const& step) override;

private:
    std::shared_ptr<IndexDaemonClient> m_daemon;
    std::vector<std::string> m_volumes;
};

// A failed listing as the build takes it: the daemon's refusal stays Unsupported, so that the root
// is walked without a warning; an OS error keeps its code; the rest become Other with their text.
core::IoError listing_error(Error const& error);

} // namespace vumo::indexd
