#include "platform/channel.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/os_error.h"
#include "platform/system_dll.h"
#include "platform/utf.h"
#include "platform/windows/graphics_dlls.h"
#include "platform/windows/video/media_engine.h"
#include "platform/windows/video/video_player.h"

#include <fmt/format.h>

#include <windows.h>

#include <d3d10.h>
#include <d3d11.h>
#include <dxgi1_4.h>
#include <mfapi.h>
#include <oleauto.h>

#include <chrono>
#include <cmath>

namespace vumo {

namespace {

// Media Foundation is bound when a player first starts, so that a program that never plays a
// video does not load it (and what it loads) at its own start.
struct MediaFoundation {
    decltype(&MFStartup) startup = system_function<decltype(MFStartup)>("mfplat.dll", "MFStartup");
    decltype(&MFShutdown) shutdown = system_function<decltype(MFShutdown)>("mfplat.dll", "MFShutdown");
    decltype(&MFCreateDXGIDeviceManager) device_manager
        = system_function<decltype(MFCreateDXGIDeviceManager)>("mfplat.dll", "MFCreateDXGIDeviceManager");
    decltype(&MFCreateAttributes) attributes
        = system_function<decltype(MFCreateAttributes)>("mfplat.dll", "MFCreateAttributes");
    bool complete() const { return startup && shutdown && device_manager && attributes; }
};

MediaFoundation const& media_foundation()
{
    static MediaFoundation const s_functions;
    return s_functions;
}

constexpr char const* log_target = "vumo_platform::windows::video";

using namespace media_engine;

std::string described(std::string_view step, HRESULT hr)
{
    return fmt::format("{}{}", step, platform_error_text(static_cast<int32_t>(hr)));
}

Error playback(std::string_view detail)
{
    return Error::from_kind(ErrorKind::Other, fmt::format("can't play the file: {}", detail));
}

Error frame_sharing(std::string_view detail)
{
    return Error::from_kind(ErrorKind::Other, fmt::format("can't share frames with Vumo's adapter: {}", detail));
}

// The engine's notification callback: it may be called from any of the engine's threads and only
// passes the event code on.
class EngineNotify final : public ComObject<Notify, iid_notify> {
public:
    explicit EngineNotify(Sender<uint32_t> events)
        : m_events(std::move(events))
    {
    }
    HRESULT STDMETHODCALLTYPE EventNotify(DWORD event, DWORD_PTR, DWORD) override
    {
        m_events.send(event);
        return S_OK;
    }

private:
    Sender<uint32_t> m_events;
};

struct RingSlot {
    ComPtr<ID3D11Texture2D> texture;
    ComPtr<IDXGIKeyedMutex> mutex;
};

class MediaEnginePlayer final : public VideoPlayer {
public:
    ~MediaEnginePlayer() override
    {
        if (m_engine) {
            if (HRESULT const hr = m_engine->Shutdown(); FAILED(hr))
                VUMO_LOG_DEBUG(log_target, "media engine shutdown: {}", platform_error_text(hr));
            m_engine = nullptr;
        }
        m_events.close();
        m_ring.clear();
        m_context = nullptr;
        m_device = nullptr;
        m_manager = nullptr;
        if (m_media_foundation) {
            if (HRESULT const hr = media_foundation().shutdown(); FAILED(hr))
                VUMO_LOG_DEBUG(log_target, "MFShutdown: {}", platform_error_text(hr));
        }
    }

    std::optional<double> duration() override
    {
        double const value = m_engine->GetDuration();
        if (!std::isfinite(value) || value <= 0)
            return std::nullopt;
        return value;
    }
    bool has_audio() override { return m_engine->HasAudio(); }
    uint64_t device_adapter() override { return m_adapter; }
    std::optional<VideoSize> native_size() override
    {
        DWORD width = 0;
        DWORD height = 0;
        if (FAILED(m_engine->GetNativeVideoSize(&width, &height)))
            return std::nullopt;
        return VideoSize { width, height };
    }
    std::optional<std::pair<uint32_t, uint32_t>> aspect_ratio() override
    {
        DWORD x = 0;
        DWORD y = 0;
        if (FAILED(m_engine->GetVideoAspectRatio(&x, &y)))
            return std::nullopt;
        return std::pair<uint32_t, uint32_t> { x, y };
    }

    void play() override { logged("play", m_engine->Play()); }
    void pause() override { logged("pause", m_engine->Pause()); }
    void seek(double seconds) override
    {
        logged("seek", m_engine->SetCurrentTime(seek_target(seconds, m_engine->GetDuration())));
    }
    void set_volume(double level) override { logged("volume", m_engine->SetVolume(volume_level(level))); }
    void set_muted(bool muted) override { logged("mute", m_engine->SetMuted(muted)); }
    bool is_paused() override { return m_engine->IsPaused(); }
    bool is_ended() override { return m_engine->IsEnded(); }
    double current_time() override { return m_engine->GetCurrentTime(); }

    std::vector<uint32_t> take_engine_events() override
    {
        std::vector<uint32_t> events;
        while (auto event = m_events.try_recv())
            events.push_back(*event);
        return events;
    }

    std::string error_text() override
    {
        ComPtr<MediaError> error;
        if (FAILED(m_engine->GetError(error.put())) || !error)
            return "unknown error";
        HRESULT const extended = error->GetExtendedErrorCode();
        return fmt::format("media engine error {} ({})", error->GetErrorCode(),
            FAILED(extended) ? platform_error_text(extended) : std::string("no details"));
    }

    bool frame_due() override
    {
        LONGLONG time = 0;
        return m_engine->OnVideoStreamTick(&time) == S_OK;
    }

    Result<std::vector<uint64_t>> make_ring(VideoSize size) override;
    Result<std::vector<uint64_t>> make_local_ring(VideoSize size);
    size_t ring_size() override { return m_ring.size(); }

    FrameCopy copy_frame(size_t slot, VideoSize size) override
    {
        if (slot >= m_ring.size())
            return FrameCopy::Skipped;
        auto& ring_slot = m_ring[slot];
        // A ring kept in this process has no keyed mutexes: nobody else reads its textures.
        if (ring_slot.mutex) {
            HRESULT const acquired = ring_slot.mutex->AcquireSync(0, 100);
            if (acquired != S_OK && acquired != static_cast<HRESULT>(WAIT_ABANDONED))
                return FrameCopy::Skipped;
        }
        RECT const destination { 0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height) };
        MFARGB const black { 0, 0, 0, 255 };
        HRESULT const copied = m_engine->TransferVideoFrame(ring_slot.texture.get(), nullptr, &destination, &black);
        if (ring_slot.mutex) {
            if (HRESULT const released = ring_slot.mutex->ReleaseSync(0); FAILED(released))
                VUMO_LOG_DEBUG(log_target, "video: releasing a texture: {}", platform_error_text(released));
        }
        if (FAILED(copied)) {
            VUMO_LOG_DEBUG(log_target, "video: frame copy: {}", platform_error_text(copied));
            return FrameCopy::Skipped;
        }
        return FrameCopy::Copied;
    }

    static Result<std::unique_ptr<VideoPlayer>> open(VideoOpenRequest const& request);

private:
    void logged(char const* what, HRESULT hr)
    {
        if (FAILED(hr))
            VUMO_LOG_INFO(log_target, "video: {}: {}", what, platform_error_text(hr));
    }

    // Declared first, left last: everything below is released inside the apartment.
    ComApartment m_com { Apartment::MultiThreaded };
    bool m_media_foundation = false;
    ComPtr<ID3D11Device> m_device;
    ComPtr<ID3D11DeviceContext> m_context;
    ComPtr<IMFDXGIDeviceManager> m_manager;
    ComPtr<Engine> m_engine;
    Receiver<uint32_t> m_events;
    std::vector<RingSlot> m_ring;
    uint64_t m_adapter = 0;
    uint32_t m_application = 0;
    bool m_frames_in_process = false;
};

D3D11_TEXTURE2D_DESC ring_texture(VideoSize size, UINT misc_flags)
{
    D3D11_TEXTURE2D_DESC description {};
    description.Width = size.width;
    description.Height = size.height;
    description.MipLevels = 1;
    description.ArraySize = 1;
    description.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    description.SampleDesc = { 1, 0 };
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
    description.MiscFlags = misc_flags;
    return description;
}

Result<std::vector<uint64_t>> MediaEnginePlayer::make_local_ring(VideoSize size)
{
    D3D11_TEXTURE2D_DESC const description = ring_texture(size, 0);
    for (int i = 0; i < 3; ++i) {
        RingSlot slot;
        if (HRESULT const hr = m_device->CreateTexture2D(&description, nullptr, slot.texture.put());
            FAILED(hr) || !slot.texture) {
            m_ring.clear();
            return frame_sharing(described("texture: ", FAILED(hr) ? hr : E_POINTER));
        }
        m_ring.push_back(std::move(slot));
    }
    return std::vector<uint64_t>(3, 0);
}

Result<std::vector<uint64_t>> MediaEnginePlayer::make_ring(VideoSize size)
{
    m_ring.clear();
    if (m_frames_in_process)
        return make_local_ring(size);
    UniqueKernelHandle process(OpenProcess(PROCESS_DUP_HANDLE, FALSE, m_application));
    if (!process)
        return frame_sharing(described("Vumo's process: ", hresult_from_win32(GetLastError())));
    std::vector<uint64_t> handles;
    auto fail = [&](std::string detail) -> Result<std::vector<uint64_t>> {
        for (uint64_t handle : handles) {
            if (!DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(handle), nullptr, nullptr, 0, FALSE,
                    DUPLICATE_CLOSE_SOURCE))
                VUMO_LOG_DEBUG(log_target, "closing a shared texture handle in Vumo: {}",
                    platform_error_text(hresult_from_win32(GetLastError())));
        }
        m_ring.clear();
        return frame_sharing(detail);
    };
    D3D11_TEXTURE2D_DESC const description = ring_texture(
        size, D3D11_RESOURCE_MISC_SHARED_NTHANDLE | D3D11_RESOURCE_MISC_SHARED_KEYEDMUTEX);
    for (int i = 0; i < 3; ++i) {
        RingSlot slot;
        if (HRESULT const hr = m_device->CreateTexture2D(&description, nullptr, slot.texture.put()); FAILED(hr))
            return fail(described("texture: ", hr));
        if (!slot.texture)
            return fail("no texture");
        auto mutex = slot.texture.as<IDXGIKeyedMutex>();
        if (!mutex)
            return fail(described("keyed mutex: ", mutex.error().code()));
        slot.mutex = std::move(*mutex);
        auto resource = slot.texture.as<IDXGIResource1>();
        if (!resource)
            return fail(described("shared texture: ", resource.error().code()));
        UniqueKernelHandle shared;
        if (HRESULT const hr = (*resource)->CreateSharedHandle(
                nullptr, DXGI_SHARED_RESOURCE_READ | DXGI_SHARED_RESOURCE_WRITE, nullptr, shared.put());
            FAILED(hr))
            return fail(described("shared handle: ", hr));
        HANDLE theirs = nullptr;
        if (!DuplicateHandle(
                GetCurrentProcess(), shared.get(), process.get(), &theirs, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return fail(described("handing the texture to Vumo: ", hresult_from_win32(GetLastError())));
        handles.push_back(reinterpret_cast<uint64_t>(theirs));
        m_ring.push_back(std::move(slot));
    }
    return handles;
}

Result<std::unique_ptr<VideoPlayer>> MediaEnginePlayer::open(VideoOpenRequest const& request)
{
    auto player = std::make_unique<MediaEnginePlayer>();
    player->m_application = request.application_process;
    player->m_frames_in_process = request.frames_in_process;
    if (!player->m_com.usable())
        return playback(described("COM: ", player->m_com.result()));
    if (!media_foundation().complete())
        return playback("Media Foundation is not available");
    if (HRESULT const hr = media_foundation().startup(0x20070, 0); FAILED(hr))
        return playback(described("Media Foundation: ", hr));
    player->m_media_foundation = true;
    if (request.adapter == 0)
        return frame_sharing("Vumo's adapter isn't known");
    ComPtr<IDXGIFactory4> factory;
    if (HRESULT const hr = windows::create_dxgi_factory1(__uuidof(IDXGIFactory4), factory.put_void()); FAILED(hr) || !factory)
        return frame_sharing(described("DXGI: ", hr));
    LUID const luid { static_cast<DWORD>(request.adapter), static_cast<LONG>(request.adapter >> 32) };
    ComPtr<IDXGIAdapter> adapter;
    if (HRESULT const hr = factory->EnumAdapterByLuid(luid, __uuidof(IDXGIAdapter), adapter.put_void());
        FAILED(hr) || !adapter)
        return frame_sharing(described("Vumo's adapter: ", FAILED(hr) ? hr : E_NOINTERFACE));
    D3D_FEATURE_LEVEL const levels[]
        = { D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0 };
    if (HRESULT const hr = windows::create_d3d11_device(adapter.get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
            D3D11_CREATE_DEVICE_BGRA_SUPPORT | D3D11_CREATE_DEVICE_VIDEO_SUPPORT, levels, 4, D3D11_SDK_VERSION,
            player->m_device.put(), nullptr, player->m_context.put());
        FAILED(hr))
        return frame_sharing(described("device: ", hr));
    if (!player->m_device)
        return frame_sharing("no device");
    if (auto multithread = player->m_context.as<ID3D10Multithread>())
        (*multithread)->SetMultithreadProtected(TRUE);
    if (auto dxgi_device = player->m_device.as<IDXGIDevice>()) {
        ComPtr<IDXGIAdapter> real;
        DXGI_ADAPTER_DESC description {};
        if (SUCCEEDED((*dxgi_device)->GetAdapter(real.put())) && real && SUCCEEDED(real->GetDesc(&description)))
            player->m_adapter
                = uint64_t(uint32_t(description.AdapterLuid.HighPart)) << 32 | description.AdapterLuid.LowPart;
    }
    factory = nullptr;
    adapter = nullptr;

    UINT token = 0;
    if (HRESULT const hr = media_foundation().device_manager(&token, player->m_manager.put()); FAILED(hr))
        return playback(described("DXGI device manager: ", hr));
    if (!player->m_manager)
        return playback("no DXGI device manager");
    if (HRESULT const hr = player->m_manager->ResetDevice(player->m_device.get(), token); FAILED(hr))
        return playback(described("DXGI device manager: ", hr));

    auto [sender, events] = channel<uint32_t>();
    player->m_events = std::move(events);
    ComPtr<Notify> notify = ComPtr<Notify>::adopt(new EngineNotify(std::move(sender)));

    ComPtr<IMFAttributes> attributes;
    if (HRESULT const hr = media_foundation().attributes(attributes.put(), 3); FAILED(hr))
        return playback(described("attributes: ", hr));
    if (!attributes)
        return playback("no attributes");
    for (HRESULT const hr : { attributes->SetUnknown(attribute_dxgi_manager, player->m_manager.get()),
             attributes->SetUnknown(attribute_callback, notify.get()),
             attributes->SetUINT32(attribute_video_output_format, DXGI_FORMAT_B8G8R8A8_UNORM) }) {
        if (FAILED(hr))
            return playback(described("attributes: ", hr));
    }
    ComPtr<ClassFactory> engines;
    if (HRESULT const hr
        = CoCreateInstance(clsid_class_factory, nullptr, CLSCTX_INPROC_SERVER, iid_class_factory, engines.put_void());
        FAILED(hr) || !engines)
        return playback(described("media engine: ", FAILED(hr) ? hr : E_NOINTERFACE));
    if (HRESULT const hr = engines->CreateInstance(0, attributes.get(), player->m_engine.put());
        FAILED(hr) || !player->m_engine)
        return playback(described("media engine: ", FAILED(hr) ? hr : E_NOINTERFACE));
    for (HRESULT const hr :
        { player->m_engine->SetAutoPlay(FALSE), player->m_engine->SetMuted(FALSE), player->m_engine->SetVolume(1.0) }) {
        if (FAILED(hr))
            return playback(described("media engine: ", hr));
    }
    UniqueBstr const source(SysAllocString(to_wide_nul(request.path).c_str()));
    HRESULT const set = player->m_engine->SetSource(source.get());
    if (FAILED(set))
        return playback(described("source: ", set));

    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        auto event = player->m_events.recv_until(deadline);
        if (!event)
            return playback("timed out loading");
        if (*event == engine_event_metadata_loaded)
            break;
        if (*event == engine_event_error)
            return playback(player->error_text());
    }
    return std::unique_ptr<VideoPlayer>(std::move(player));
}

} // namespace

Result<std::unique_ptr<VideoPlayer>> open_video_player(VideoOpenRequest const& request)
{
    return MediaEnginePlayer::open(request);
}

std::string platform_error_text(int32_t hresult) { return log_text_for_os_error(hresult, system_message(hresult)); }

void close_shared_texture_handle(uint64_t handle)
{
    if (handle == 0)
        return;
    if (!CloseHandle(reinterpret_cast<HANDLE>(handle)))
        VUMO_LOG_DEBUG(
            log_target, "closing a shared texture handle: {}", platform_error_text(hresult_from_win32(GetLastError())));
}

} // namespace vumo
