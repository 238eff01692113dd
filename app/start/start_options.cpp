#include "app/start/start_options.h"

#include "platform/utf.h"

namespace vumo::app {

namespace {

bool is_valid_utf16(std::wstring_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size())
                return false;
            auto next = static_cast<char16_t>(text[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::optional<BenchChoice> bench_choice(std::wstring const* word)
{
    if (!word)
        return BenchChoice::Startup;
    if (*word == L"list")
        return BenchChoice::List;
    if (*word == L"index")
        return BenchChoice::Index;
    if (*word == L"scroll")
        return BenchChoice::Scroll;
    if (*word == L"scroll-grid")
        return BenchChoice::ScrollGrid;
    return BenchChoice::Startup;
}

// The search text without white space at either end; none when nothing is left or when the
// argument is not valid Unicode.
std::optional<std::string> search_text(std::wstring const* arg)
{
    if (!arg || !is_valid_utf16(*arg))
        return std::nullopt;
    std::string text = to_utf8(*arg);
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        auto c = decode_utf8(text, i, Surrogates::Reject);
        if (c && is_white_space(*c))
            continue;
        begin = std::min(begin, start);
        end = i;
    }
    if (begin >= end)
        return std::nullopt;
    return text.substr(begin, end - begin);
}

} // namespace

Role role_of(std::span<std::wstring const> args)
{
    if (args.empty())
        return Role::Start;
    struct Word {
        std::wstring_view text;
        Role role;
    };
    static constexpr Word words[] = {
        { L"--api", Role::Api },
        { L"--indexd", Role::IndexDaemon },
        { L"--uninstall", Role::Uninstall },
        { L"--pick-file", Role::PickFile },
        { L"--com-check", Role::ComCheck },
        { L"--register-elevated", Role::RegisterElevated },
        { L"--unregister-elevated", Role::UnregisterElevated },
    };
    for (auto const& word : words) {
        if (args[0] == word.text)
            return word.role;
    }
    return Role::Start;
}

ParsedStart parse_start_options(std::span<std::wstring const> args)
{
    ParsedStart parsed;
    StartOptions& options = parsed.options;
    bool background_seen = false;
    // The argument after an option that takes a value, consumed whatever it is.
    auto take_value = [&](size_t& i) -> std::wstring const* { return i + 1 < args.size() ? &args[++i] : nullptr; };

    for (size_t i = 0; i < args.size(); ++i) {
        std::wstring const& arg = args[i];
        if (arg.empty())
            continue;
        // An argument that is not valid Unicode is never an option; the comparisons below only
        // match ASCII words, which such an argument cannot equal.
        if (arg == L"--quit") {
            options.quit = true;
        } else if (arg == L"--home" || arg == L"--relaunched") {
            // --home: a start without a path opens the default place anyway. --relaunched is read
            // from the raw command line by the elevation check.
        } else if (arg == L"--bench") {
            options.bench = bench_choice(take_value(i));
        } else if (arg == L"--bench-out") {
            auto value = take_value(i);
            options.bench_out = value ? std::optional(*value) : std::nullopt;
        } else if (arg == L"--search") {
            options.search = search_text(take_value(i));
        } else if (arg == L"--background") {
            options.background = true;
            background_seen = true;
        } else if (arg == L"--new-window") {
            options.new_window = true;
        } else if (arg == L"--no-resident") {
            options.resident = false;
        } else if (arg == L"--after-update") {
            parsed.after_update = true;
            // The process id that the start waits for is read by the start itself.
            (void)take_value(i);
        } else if (arg == L"--restore-explorer") {
            options.restore_explorer = true;
        } else if (is_embedding_arg(arg)) {
            options.embedding = true;
        } else {
            options.path = repair_trailing_quote(arg);
        }
    }
    if (background_seen)
        parsed.after_update = false;
    return parsed;
}

bool is_embedding_arg(std::wstring_view arg)
{
    constexpr std::wstring_view word = L"embedding";
    if (arg.size() != word.size() + 1 || (arg[0] != L'-' && arg[0] != L'/'))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        wchar_t c = arg[i + 1];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != word[i])
            return false;
    }
    return true;
}

std::wstring repair_trailing_quote(std::wstring arg)
{
    if (arg.empty() || arg.back() != L'"')
        return arg;
    arg.pop_back();
    if (arg.empty() || arg.back() != L'\\')
        arg.push_back(L'\\');
    return arg;
}

std::vector<std::string> role_arguments(std::span<std::wstring const> args)
{
    std::vector<std::string> texts;
    texts.reserve(args.size());
    for (auto const& arg : args)
        texts.push_back(to_utf8(arg));
    return texts;
}

} // namespace vumo::app
