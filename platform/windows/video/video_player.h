#pragma once

// The platform video player of the video host: one media file opened with the system's media
// engine on the graphics adapter the application draws with, its pictures copied into a ring of
// three Direct3D 11 textures shared with the application through NT handles guarded by keyed
// mutexes. The host loop (app/video_host) steers it and turns what it says into reports.
//
// Loop thread only. Log target vumo_platform::windows::video.

#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo {

struct VideoOpenRequest {
    std::string path;
    uint64_t adapter = 0; // LUID, low part in the low 32 bits
    uint32_t application_process = 0;
    // The frames stay in this process: plain textures, no keyed mutexes and handle values of 0.
    // Only for checking the engine's frames where textures cannot be shared (Wine's have no keyed
    // mutex); the application can use no such ring.
    bool frames_in_process = false;
};

struct VideoSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(VideoSize const&, VideoSize const&) = default;
};

// The media engine's events the host acts on.
inline constexpr uint32_t engine_event_error = 5;
inline constexpr uint32_t engine_event_paused = 9;
inline constexpr uint32_t engine_event_metadata_loaded = 10;
inline constexpr uint32_t engine_event_playing = 13;
inline constexpr uint32_t engine_event_ended = 19;

enum class FrameCopy : uint8_t { Copied, Skipped };

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    virtual std::optional<double> duration() = 0; // finite and above 0, else none
    virtual bool has_audio() = 0;
    virtual uint64_t device_adapter() = 0; // the LUID the device really runs on; 0 when unknown
    virtual std::optional<VideoSize> native_size() = 0;
    virtual std::optional<std::pair<uint32_t, uint32_t>> aspect_ratio() = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual void set_volume(double level) = 0;
    virtual void set_muted(bool muted) = 0;
    virtual bool is_paused() = 0;
    virtual bool is_ended() = 0;
    virtual double current_time() = 0;

    // The engine's events since the last call, in order.
    virtual std::vector<uint32_t> take_engine_events() = 0;
    // "media engine error N (detail)", or "unknown error".
    virtual std::string error_text() = 0;
    // Whether the engine has a new frame (it answered exactly S_OK).
    virtual bool frame_due() = 0;
    // A new ring of three textures of this size, their handles valid in the application's process;
    // the error text is the frame-sharing failure ("can't share frames with Vumo's adapter: ...").
    virtual Result<std::vector<uint64_t>> make_ring(VideoSize size) = 0;
    virtual size_t ring_size() = 0;
    // Copies the newest frame into the slot's texture (keyed mutex key 0, at most 100 ms).
    virtual FrameCopy copy_frame(size_t slot, VideoSize size) = 0;
};

// Opens the file: COM, Media Foundation, the device on the adapter, the engine, the source and its
// metadata (at most 10 seconds). The error's text is the whole report text ("can't play the file:
// ...", "can't share frames with Vumo's adapter: ...").
Result<std::unique_ptr<VideoPlayer>> open_video_player(VideoOpenRequest const& request);

// The size a picture of the native size is shown at: widened by the picture aspect ratio when it
// lies within 0.4 to 2.5 and differs from the frame's shape by more than 3 %, then made smaller
// to fit the limits (a limit of 0 counts as 1), never larger, each side rounded and at least 1.
// None ("no picture") when a native side is 0.
std::optional<VideoSize> video_display_size(
    VideoSize native, std::optional<std::pair<uint32_t, uint32_t>> aspect, uint32_t limit_width, uint32_t limit_height);

// Clamps of the playback commands.
double seek_target(double seconds, double duration);
double volume_level(double level);

// A failed call's text: the system's message, a blank and "(0x" eight upper-case digits ")".
std::string platform_error_text(int32_t hresult);

// Closes a texture handle the host duplicated into this process; 0 is ignored.
void close_shared_texture_handle(uint64_t handle);

} // namespace vumo
