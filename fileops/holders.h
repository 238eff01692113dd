#pragma once

// Which programs hold the items of a failed operation open. Two sources answer: the Restart
// Manager (rstrtmgr.dll, when Windows has it) and the kernel's list of processes that have a file
// open. Both sit behind a seam, so the joining of their answers is tested with a fake.

#include "platform/item_failure.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

// One program as the Restart Manager lists it.
struct ManagedProcess {
    uint32_t pid = 0;
    std::string app_name; // may be empty
    std::string service_name; // may be empty
};

class HolderSources {
public:
    virtual ~HolderSources() = default;
    // The error (an HRESULT) that ends the lookup before it asks anything, such as a missing
    // rstrtmgr.dll; 0 to go on.
    virtual int32_t unavailable() const = 0;
    // The ids of the processes the kernel knows to have the file open (the program's own left out).
    virtual std::vector<uint32_t> kernel_process_ids(std::string_view file) const = 0;
    // The Restart Manager's list for the files and the kernel's processes, or an HRESULT.
    struct ListResult {
        std::vector<ManagedProcess> processes;
        int32_t error = 0;
    };
    virtual ListResult restart_manager_list(
        std::vector<std::string> const& files, std::vector<uint32_t> const& kernel_ids) const = 0;
    // The file name of a process's executable, or none.
    virtual std::optional<std::string> image_name(uint32_t pid) const = 0;
};

// Windows' own sources.
std::unique_ptr<HolderSources> system_holder_sources();

// The files to ask about for a failed path: itself, or up to 400 files found breadth-first in a
// folder (at most 100 folders queued), links not followed. None when the path cannot be read.
struct FilesToAsk {
    std::vector<std::string> files;
    int32_t error = 0; // when the path's own facts could not be read
};
FilesToAsk files_to_ask(std::string_view path);

// Fills the holders of the first three failures whose reason is InUse or AccessDenied; the others
// keep theirs. A lookup that fails leaves an empty list and logs why.
void find_holders(std::vector<ItemFailure>& failures);
void find_holders(std::vector<ItemFailure>& failures, HolderSources const& sources,
    std::function<FilesToAsk(std::string_view)> const& files = files_to_ask);

} // namespace vumo::fileops
