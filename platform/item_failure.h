#pragma once

// Why one item of a file operation failed: a reason from a fixed list, the system's wording and
// the programs that hold the item open. Failures travel from the file-operation engine to the
// operation center inside PlatformError's Items and Stopped forms.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IErrorInfo;

namespace vumo {

// Stored as its number; the order is fixed.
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

// A program that holds the item open.
struct Holder {
    std::string app;
    uint32_t pid = 0;

    friend bool operator==(Holder const&, Holder const&) = default;
};

struct ItemFailure {
    std::string path; // as the user knows it, without a verbatim prefix
    FailureReason reason = FailureReason::Other;
    std::string detail; // the system's wording; may be empty
    std::vector<Holder> holders; // filled only by the lookup of who holds the item

    friend bool operator==(ItemFailure const&, ItemFailure const&) = default;
};

// "ItemFailure { path: ..., reason: InUse, detail: ..., holders: [Holder { app: ..., pid: 7 }] }"
std::string debug_string(ItemFailure const& failure);

// The reason of an HRESULT that a shell call or the copy engine reported for one item: Windows
// error codes by their number, the copy engine's own codes by their meaning.
FailureReason reason_of_hresult(int32_t hresult);
// The reason of a plain Windows error code.
FailureReason reason_of_win32(uint32_t code);

// The wording for an HRESULT: the description the failed call left in `info` (which this takes
// over and releases; it may be null), else the system's message, else "HRESULT(0x80270021)".
std::string hresult_text(int32_t hresult, IErrorInfo* info = nullptr);
// "HRESULT(0x80270021)": the wording when neither the call nor the system has one.
std::string bare_hresult_text(int32_t hresult);

} // namespace vumo
