#pragma once

// Checking a copy against its source after a copy or move: kinds, sizes, then every byte.

#include "core/fs/io_error.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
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

// Compares two streams read through `read_source` and `read_copy` (each a read as
// `read_full_chunk` takes it) one chunk of the buffers' size at a time. Gives the reason of the
// first mismatch, or nothing when the streams are equal or `cancel` was set: it is checked before
// the first read and after each equal chunk, whose size is added to `progress`.
template<class ReadSource, class ReadCopy>
std::optional<VerifyReason> compare_streams(ReadSource&& read_source, ReadCopy&& read_copy,
    std::span<uint8_t> source_chunk, std::span<uint8_t> copy_chunk, std::atomic<bool> const& cancel,
    std::atomic<uint64_t>& progress)
{
    if (cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    for (;;) {
        auto const from_source = read_full_chunk(read_source, source_chunk);
        if (!from_source)
            return VerifyUnreadable { from_source.error().to_string() };
        auto const from_copy = read_full_chunk(read_copy, copy_chunk);
        if (!from_copy)
            return VerifyUnreadable { from_copy.error().to_string() };
        if (*from_source != *from_copy || std::memcmp(source_chunk.data(), copy_chunk.data(), *from_source) != 0)
            return VerifyContentDiffers {};
        if (*from_source == 0)
            return std::nullopt;
        progress.fetch_add(*from_source, std::memory_order_relaxed);
        if (cancel.load(std::memory_order_relaxed))
            return std::nullopt;
    }
}

} // namespace vumo::core
