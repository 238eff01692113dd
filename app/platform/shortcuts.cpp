#include "app/platform/shortcuts.h"

#include "app/settings/legacy_tools.h"
#include "app/start/start_options.h"
#include "platform/data_folders.h"
#include "platform/utf.h"

#include <vector>

namespace vumo::app {

namespace {

std::string below(std::string_view base, std::initializer_list<std::string_view> parts)
{
    std::string path(base);
    for (auto part : parts)
        path = join_path(path, part);
    return path;
}

// An unsigned 32-bit decimal number, a leading "+" allowed.
bool is_update_number(std::wstring_view word)
{
    if (!word.empty() && word.front() == L'+')
        word.remove_prefix(1);
    if (word.empty() || word.size() > 10)
        return false;
    uint64_t value = 0;
    for (wchar_t c : word) {
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + uint64_t(c - L'0');
    }
    return value <= UINT32_MAX;
}

std::vector<std::wstring_view> words_of(std::wstring_view text)
{
    std::vector<std::wstring_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_white_space(text[i]))
            ++i;
        size_t const start = i;
        while (i < text.size() && !is_white_space(text[i]))
            ++i;
        if (i > start) {
            auto word = text.substr(start, i - start);
            while (!word.empty() && word.front() == L'"')
                word.remove_prefix(1);
            while (!word.empty() && word.back() == L'"')
                word.remove_suffix(1);
            words.push_back(word);
        }
    }
    return words;
}

} // namespace

std::string startup_shortcut_path(std::string_view base)
{
    return below(start_menu_programs(base), { "Startup", "Vumo.lnk" });
}

std::string start_menu_shortcut_path(std::string_view base) { return below(start_menu_programs(base), { "Vumo.lnk" }); }

std::string taskbar_pins_folder(std::string_view base)
{
    return below(base, { "Microsoft", "Internet Explorer", "Quick Launch", "User Pinned", "TaskBar" });
}

std::string implicit_app_shortcuts_folder(std::string_view base)
{
    return below(base, { "Microsoft", "Internet Explorer", "Quick Launch", "User Pinned", "ImplicitAppShortcuts" });
}

bool arguments_are_transient(std::wstring_view arguments)
{
    auto const words = words_of(arguments);
    if (words.empty())
        return false;
    for (size_t i = 0; i < words.size(); ++i) {
        auto const word = words[i];
        if (word == L"--after-update") {
            if (i + 1 < words.size() && is_update_number(words[i + 1]))
                ++i;
            continue;
        }
        if (word != L"--background" && word != L"--relaunched" && !is_embedding_arg(word))
            return false;
    }
    return true;
}

std::optional<PinChange> pin_change(std::string_view stored_id, std::wstring_view arguments, std::string_view app_id)
{
    PinChange change { .set_id = stored_id != app_id, .clear_arguments = arguments_are_transient(arguments) };
    if (!change.set_id && !change.clear_arguments)
        return std::nullopt;
    return change;
}

bool taskbar_pins_need_id(std::optional<std::string> const& given_id, std::string_view app_id)
{
    return given_id != app_id;
}

} // namespace vumo::app
