#pragma once

// Why one item of a file operation failed, in words the operation center shows.

#include "core/fs/io_error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops {

enum class FailureReason : uint8_t {
    InUse,
    AccessDenied,
    ReadOnly,
    PathTooLong,
    NoRecycleBin,
    TooBigForBin,
    BadName,
    BadNameInside,
    DiskFull,
    Offline,
    Gone,
    DriveGone,
    NameTaken,
    PropertiesLost,
    StillBusy,
    Other,
};

// The variant's name, as diagnostic output writes it.
std::string_view failure_reason_name(FailureReason reason);

// A process that holds the item open.
struct Holder {
    uint32_t pid = 0;
    std::string app;
};

struct ItemFailure {
    std::string path;
    FailureReason reason = FailureReason::Other;
    std::string detail; // the system's wording; may be empty
    std::vector<Holder> holders; // filled only when the engine asked who holds the item
};

FailureReason failure_reason_of(core::IoError const& error);

// The failure of the item at `path`: the error's text without its trailing " (os error N)".
ItemFailure item_failure_from_io(std::string path, core::IoError const& error);

} // namespace vumo::fileops
