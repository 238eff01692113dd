#include "core/winfs/folder_watches.h"

#include "core/watches/generic_watch.h"
#include "core/watches/watch_registry.h"
#include "core/winfs/change_records.h"
#include "core/winfs/dir_watch.h"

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
