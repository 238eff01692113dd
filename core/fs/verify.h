#pragma once

// Checking a copy against its source after a copy or move: kinds, sizes, then every byte.

#include "core/fs/io_error.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::core {

struct VerifyMissing {
    friend bool operator==(VerifyMissing, VerifyMissing) = default;
};
struct VerifySizeDiffers {
    friend bool operator==(VerifySizeDiffers, VerifySizeDiffers) = default;
};
struct VerifyContentDiffers {
    friend bool operator==(VerifyContentDiffers, VerifyContentDiffers) = default;
};
// Reading the source or the copy failed; the error's text.
struct VerifyUnreadable {
    std::string message;
    friend bool operator==(VerifyUnreadable const&, VerifyUnreadable const&) = default;
};

using VerifyReason = std::variant<VerifyMissing, VerifySizeDiffers, VerifyContentDiffers, VerifyUnreadable>;

struct VerifyFailure {
    std::string path; // relative to the verified top item, starting with its own name
    VerifyReason reason;
};

constexpr size_t verify_chunk_size = 1024 * 1024;

// Compares `source` and `copy` and everything below them, appending one failure per mismatch.
// Links in the source are not verified. Stops quietly, without a failure for the item being
// compared, once `cancel` is set; adds every compared byte to `progress`.
void verify_copy(std::string_view source, std::string_view copy, std::string_view relative,
    std::atomic<bool> const& cancel, std::atomic<uint64_t>& progress, std::vector<VerifyFailure>& failures);

// Fills `buffer` by repeated reads until it is full or a read gives 0 bytes; an interrupted read
// is tried again, a broken pipe ends the data. Gives the count read.
template<class Read> IoResult<size_t> read_full_chunk(Read&& read, std::span<uint8_t> buffer)
{
    size_t filled = 0;
    while (filled < buffer.size()) {
        IoResult<size_t> got = read(buffer.subspan(filled));
        if (!got) {
            auto const code = got.error().win32_code();
            if (code == 10004u) // WSAEINTR
                continue;
            if (code == 109u) // ERROR_BROKEN_PIPE
                break;
            return std::unexpected(got.error());
        }
        if (*got == 0)
            break;
        filled += *got;
    }
    return filled;
}

} // namespace vumo::core
