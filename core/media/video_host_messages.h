#pragma once

// The messages between the application and a video host process: commands in (tagged "cmd"),
// reports out (tagged "report"), one compact JSON object a line (core/media/host_lines.h).
//
//   {"cmd":"open","session":3,"path":"C:\\Videos\\clip.mp4","adapter":70254,"pid":4812,
//    "max_width":1280,"max_height":720}
//   {"report":"frame","session":3,"index":1,"position":12.54}
//
// A session is one opening of one file: it begins with Open, whose session number every report
// about it carries. Reading is lenient about order (the tag may stand anywhere, unknown members are
// skipped) and strict about types: a line with a missing, repeated or mistyped member, or with
// anything after the value, reads as none and is dropped. A message may also come as an array of
// the tag and the members' values in order.
//
// Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::core::video_host {

struct Open {
    uint64_t session = 0;
    std::string path;
    uint64_t adapter = 0; // LUID: low part in the low 32 bits; 0 when unknown
    uint32_t pid = 0; // the application's process, which gets the texture handles
    uint32_t max_width = 0;
    uint32_t max_height = 0;
    friend bool operator==(Open const&, Open const&) = default;
};
struct Play {
    friend bool operator==(Play const&, Play const&) = default;
};
struct Pause {
    friend bool operator==(Pause const&, Pause const&) = default;
};
struct Seek {
    double seconds = 0;
    friend bool operator==(Seek const&, Seek const&) = default;
};
struct Volume {
    double level = 0;
    friend bool operator==(Volume const&, Volume const&) = default;
};
struct Mute {
    bool muted = false;
    friend bool operator==(Mute const&, Mute const&) = default;
};
struct Close {
    friend bool operator==(Close const&, Close const&) = default;
};
using Command = std::variant<Open, Play, Pause, Seek, Volume, Mute, Close>;

enum class PlaybackState : uint8_t { Playing, Paused, Ended };

struct Opened {
    uint64_t session = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::optional<double> duration; // seconds; none when not known
    bool has_audio = false;
    std::vector<uint64_t> handles; // texture handles valid in the application, in ring order
    uint64_t adapter = 0;
    friend bool operator==(Opened const&, Opened const&) = default;
};
struct Frame {
    uint64_t session = 0;
    uint64_t index = 0;
    double position = 0;
    friend bool operator==(Frame const&, Frame const&) = default;
};
struct Position {
    uint64_t session = 0;
    double position = 0;
    friend bool operator==(Position const&, Position const&) = default;
};
struct Resized {
    uint64_t session = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint64_t> handles;
    friend bool operator==(Resized const&, Resized const&) = default;
};
struct State {
    uint64_t session = 0;
    PlaybackState state = PlaybackState::Playing;
    friend bool operator==(State const&, State const&) = default;
};
// The variant the messages call "error".
struct ErrorReport {
    uint64_t session = 0;
    std::string text;
    friend bool operator==(ErrorReport const&, ErrorReport const&) = default;
};
struct Closed {
    uint64_t session = 0;
    friend bool operator==(Closed const&, Closed const&) = default;
};
using Report = std::variant<Opened, Frame, Position, Resized, State, ErrorReport, Closed>;

uint64_t report_session(Report const& report);
// The texture handles a report carries (Opened and Resized); whoever holds the report owns them.
std::vector<uint64_t> report_handles(Report const& report);

// None only for an Open whose path is not valid Unicode.
std::optional<std::string> encode_command(Command const& command);
std::optional<Command> parse_command(std::string_view line);
std::string encode_report(Report const& report);
std::optional<Report> parse_report(std::string_view line);

std::string_view playback_state_name(PlaybackState state);

} // namespace vumo::core::video_host
