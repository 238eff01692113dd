#include "app/start/process_setup.h"

#include "platform/log.h"
#include "platform/thread.h"
#include "platform/ui_language.h"

#include <atomic>
#include <utility>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::startup";
constexpr char const* type_name_thread = "type-names";

} // namespace

std::optional<std::string> shell_text_language(std::string_view locale)
{
    std::string_view const language = supported_ui_language(locale);
    if (language != "en")
        return std::string(language);
    std::string folded;
    for (char c : locale)
        folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (folded == "en" || folded.starts_with("en-") || folded.starts_with("en_"))
        return std::string("en");
    return std::nullopt;
}

Receiver<core::TypeNameNotice> on_app_started()
{
    auto [notice_sender, notices] = channel<core::TypeNameNotice>();
    start_type_names(std::move(notice_sender));
    return std::move(notices);
}

bool start_type_names(Sender<core::TypeNameNotice> notice_sender)
{
    static std::atomic<bool> started { false };
    if (started.exchange(true)) {
        VUMO_LOG_WARN(log_target, "type names: start-up ran twice; the first worker stays");
        return false;
    }

    if (auto const shell = windows_display_language())
        core::type_names().set_shell_language(*shell);
    auto [requests, incoming] = channel<std::string>();
    auto worker = Thread::spawn(type_name_thread,
        [incoming = std::move(incoming), notice_sender = std::move(notice_sender)](
            std::stop_token) mutable { core::run_type_name_worker(std::move(incoming), std::move(notice_sender)); });
    bool const running = worker.has_value();
    if (!worker) {
        // Without the worker no request is ever sent: names come from the built-in table.
        VUMO_LOG_WARN("vumo_core::format", "type name thread: {}", worker.error());
    } else {
        // The worker ends only when its request channel closes, and the cache keeps the sending
        // end for good, so the thread is never joined: it is left to end with the process.
        let_loose(std::move(*worker));
        core::type_names().set_requests(std::move(requests));
    }
    core::sync_type_name_language();
    core::request_common_type_names();
    return running;
}

} // namespace vumo::app
