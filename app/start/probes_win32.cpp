#include "app/start/app_startup.h"
#include "app/start/probes.h"
#include "app/start/start_threads.h"
#include "platform/log.h"
#include "platform/once.h"
#include "platform/windows/thumb_probe.h"

#include <windows.h>

namespace vumo::app {

namespace {

OnceCell<Sender<std::string>>& icon_queue()
{
    static auto* const queue = new OnceCell<Sender<std::string>>();
    return *queue;
}

OnceCell<Sender<std::string>>& thumbnail_handler_queue()
{
    static auto* const queue = new OnceCell<Sender<std::string>>();
    return *queue;
}

// Installs a new queue unless one is; when this call installed it, its receiver for the worker.
std::optional<Receiver<std::string>> install_queue(OnceCell<Sender<std::string>>& queue)
{
    auto [requests, incoming] = channel<std::string>();
    if (!queue.set(std::move(requests)))
        return std::nullopt;
    return std::move(incoming);
}

} // namespace

std::optional<std::wstring> classes_root_text(std::wstring const& key)
{
    DWORD bytes = 0;
    DWORD const flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

Sender<std::string> const* icon_probe_requests() { return icon_queue().get(); }

Sender<std::string> const* thumbnail_handler_requests() { return thumbnail_handler_queue().get(); }

void start_media_probes(Sender<ProbeNotice> const& notices)
{
    if (auto requests = install_queue(icon_queue())) {
        auto started = try_spawn_start_thread(std::string(start_thread_name(StartThread::IconProbe)),
            [rx = std::move(*requests), tx = notices](
                std::stop_token) mutable { probe_type_icons(std::move(rx), std::move(tx)); });
        if (!started)
            VUMO_LOG_WARN("vumo_app::media", "icon probe thread: {}", started.error());
    }
    if (auto requests = install_queue(thumbnail_handler_queue())) {
        auto started = try_spawn_start_thread(std::string(start_thread_name(StartThread::ThumbHandlerProbe)),
            [rx = std::move(*requests), tx = notices](
                std::stop_token) mutable { probe_thumbnail_handlers(std::move(rx), std::move(tx)); });
        if (!started)
            VUMO_LOG_WARN("vumo_app::media", "thumbnail handler probe thread: {}", started.error());
    }
}

} // namespace vumo::app
