#pragma once

// What the index service needs of the index daemon's client: following a volume's change journal
// and listing a volume for a first build. The pipe client lives with the daemon; an adapter of it,
// or a fake in tests, stands behind this interface, so that the service never touches the pipe.

#include "core/fs/io_error.h"
#include "core/index/build.h"
#include "core/index/change.h"
#include "core/index/storage.h"
#include "platform/error.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::core::index_service {

// What a follow tells its callback, on the client's threads, one event per call.
struct FollowEvent {
    struct Changes {
        std::vector<index::Change> changes;
        index::Cursor cursor; // where following goes on after this batch
        friend bool operator==(Changes const&, Changes const&) = default;
    };
    // The journal has been read up to its end.
    struct CaughtUp {
        friend bool operator==(CaughtUp const&, CaughtUp const&) = default;
    };
    // Following from the cursor is over: changes were lost.
    struct Lost {
        friend bool operator==(Lost const&, Lost const&) = default;
    };
    // The connection to the daemon ended.
    struct Gone {
        friend bool operator==(Gone const&, Gone const&) = default;
    };
    std::variant<Changes, CaughtUp, Lost, Gone> event;
    friend bool operator==(FollowEvent const&, FollowEvent const&) = default;
};

using FollowCallback = std::function<void(FollowEvent)>;

// Keeps one follow going; dropping it ends the follow without another callback.
class FollowHandle {
public:
    FollowHandle() = default;
    template<class Follow>
    explicit FollowHandle(std::shared_ptr<Follow> follow)
        : m_follow(std::move(follow))
    {
    }
    FollowHandle(FollowHandle&&) noexcept = default;
    FollowHandle& operator=(FollowHandle&&) noexcept = default;
    FollowHandle(FollowHandle const&) = delete;
    FollowHandle& operator=(FollowHandle const&) = delete;

    explicit operator bool() const { return m_follow != nullptr; }

private:
    std::shared_ptr<void> m_follow;
};

class IndexClient {
public:
    virtual ~IndexClient() = default;
    // The root paths of the volumes the daemon can list ("C:\").
    virtual std::vector<std::string> volumes() = 0;
    // Calls `callback` for every event of the volume's journal from `cursor` on, until the handle
    // is dropped or the follow ends with Lost or Gone.
    virtual Result<FollowHandle> follow(std::string const& root, index::Cursor cursor, FollowCallback callback) = 0;
    // Delivers the volume's whole listing in batches on the caller's thread.
    virtual IoResult<void> list(std::string const& volume, index::ListingBatchStep const& step) = 0;
};

} // namespace vumo::core::index_service
