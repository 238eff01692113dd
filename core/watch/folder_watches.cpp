#include "core/watch/folder_watches.h"

#include "core/watch/change_records.h"
#include "core/watch/dir_watch.h"
#include "core/watch/generic_watch.h"
#include "core/watch/watch_registry.h"

namespace vumo::core {

IoResult<WatchGuard> watch_folder(std::string_view path, WatchCallback callback, FolderWatchKind kind)
{
    auto const shared = std::make_shared<WatchCallback const>(std::move(callback));
    auto factory = [path = std::string(path), shared, kind]() -> IoResult<OwnedWatchHandle> {
        switch (kind) {
        case FolderWatchKind::Changes:
            return start_dir_watch(path, true, shared);
        case FolderWatchKind::Paths:
            return start_dir_watch(path, false, shared);
        case FolderWatchKind::Generic:
            return start_generic_watch(path, shared);
        }
        return IoError::from_kind(IoErrorKind::InvalidInput, "unknown kind of folder watch");
    };
    auto notifier
        = [path = std::string(path), shared] { deliver_watch_report(*shared, true, path, WatchReport::overflow()); };
    return add_registered_watch(path, std::move(factory), std::move(notifier));
}

} // namespace vumo::core
