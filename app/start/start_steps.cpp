#include "app/start/start_steps.h"
#include "core/model/lower_case.h"

#include "platform/utf.h"

#include <fmt/format.h>

namespace vumo::app {

ChildRole child_role(std::span<std::wstring const> args)
{
    if (args.empty())
        return ChildRole::None;
    if (args[0] == L"--shell-host")
        return ChildRole::ShellHost;
    if (args[0] == L"--thumb-host")
        return ChildRole::ThumbHost;
    if (args[0] == L"--video-host")
        return ChildRole::VideoHost;
    return ChildRole::None;
}

bool is_spare_host(std::span<std::wstring const> args) { return args.size() >= 2 && args[1] == L"--spare"; }

std::optional<uint32_t> after_update_process(std::span<std::wstring const> args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != L"--after-update")
            continue;
        if (i + 1 >= args.size())
            return std::nullopt;
        std::wstring_view digits = args[i + 1];
        if (digits.starts_with(L'+'))
            digits.remove_prefix(1);
        if (digits.empty())
            return std::nullopt;
        uint64_t value = 0;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9')
                return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(c - L'0');
            if (value > UINT32_MAX)
                return std::nullopt;
        }
        return static_cast<uint32_t>(value);
    }
    return std::nullopt;
}

bool wants_shell_window(ShellWindowFacts const& facts)
{
    return facts.path_absolute && !facts.background && !facts.quit && !facts.new_window && facts.target_kind == 2
        && !facts.bench && !facts.no_shell_window_set;
}

std::string debug_argument_list(std::span<std::wstring const> args)
{
    std::string out = "[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        for (char c : to_utf8(args[i])) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    out += ']';
    return out;
}

std::string app_user_model_id_for(std::wstring_view executable_path, bool installed)
{
    if (installed)
        return "Dovrelint.Vumo";
    // Lower-cased, so that the same folder reached through other letter cases keeps its
    // identity (and its pinned shortcuts).
    uint64_t hash = 0xcbf29ce484222325ull;
    for (char c : core::to_lower(to_utf8(executable_path))) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return fmt::format("Dovrelint.Vumo.{:016x}", hash);
}

uint64_t unix_millis_from_file_time(uint64_t file_time)
{
    constexpr uint64_t epoch_1970 = 116'444'736'000'000'000ull;
    return file_time < epoch_1970 ? 0 : (file_time - epoch_1970) / 10'000;
}

} // namespace vumo::app
