#pragma once

// What a later start hands to the resident copy over the resident pipe, and the bytes that carry
// it. A message is a command word followed by its arguments, each word UTF-16 units ending with a
// NUL unit. Paths travel as the units Windows gave, so a name that is not valid Unicode arrives
// unchanged. Pure logic: no Windows header.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace vumo::app {

// Show a computer search for this text (UTF-8).
struct SearchRequest {
    std::string text;
    bool operator==(SearchRequest const&) const = default;
};

// Show a location, as the starting copy would have.
struct InstanceOpen {
    std::optional<std::wstring> path; // absolute; none (or empty) for the default place
    std::optional<std::wstring> bench_out;
    uint64_t start_time_ms = 0; // wall clock of the start, milliseconds since 1970
    bool new_window = false;
    uint8_t target_kind = 2;
    uint8_t bench = no_bench; // 0, 1 or 2, else no_bench
    static constexpr uint8_t no_bench = 0xFF;
    bool operator==(InstanceOpen const&) const = default;
};

// End the resident copy when it runs from this executable.
struct QuitRequest {
    std::wstring executable;
    bool operator==(QuitRequest const&) const = default;
};

using InstanceRequest = std::variant<SearchRequest, InstanceOpen, QuitRequest>;

// The benchmark mode an open request may carry: 0, 1 and 2 travel, anything else is none.
uint8_t bench_mode_for_request(std::optional<uint8_t> bench);

std::vector<uint8_t> encode_instance_message(InstanceRequest const& request);
// None for bytes that are not a message: an odd length, a word without its NUL, an unknown
// command, a wrong number of arguments or an argument that does not parse.
std::optional<InstanceRequest> decode_instance_message(std::span<uint8_t const> bytes);

// Whether two executable paths name the same file as Windows compares names: ASCII letters
// without regard to case, '/' the same as '\'.
bool same_executable(std::wstring_view a, std::wstring_view b);

// What offering a request to the resident copy gave.
enum class HandOffResult : uint8_t {
    Delivered = 0, // the resident copy read the request and acknowledged it
    NoResident = 1, // no pipe of that name exists
    NoAnswer = 2, // connecting, writing or the acknowledgement failed, or it came too late
};

} // namespace vumo::app
