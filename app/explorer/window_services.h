#pragma once

// The services every pane of a window is given: the tables through which it reaches files and the
// system (app/start/start_tables.h), the remote-location hub and the file system that folder
// listings read. The window's workspace holds one record and hands each new pane a share of it.

#include "core/fs/file_system.h"

#include <memory>

namespace vumo::app {

class FileSystemTable;
class AppPlatform;
struct RemoteHub;

struct WindowServices {
    std::shared_ptr<FileSystemTable> file_system;
    std::shared_ptr<AppPlatform> platform;
    std::shared_ptr<RemoteHub> remote_hub;
    core::SharedFileSystem listing_files;
};

} // namespace vumo::app
