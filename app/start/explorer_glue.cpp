#include "app/start/explorer_glue.h"

#include "core/json/reader.h"
#include "core/model/lower_case.h"
#include "platform/utf.h"

#include <algorithm>
#include <charconv>

namespace vumo::app {

namespace {

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string_view trim_white_space(std::string_view text)
{
    size_t begin = text.size();
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t const start = i;
        auto c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c))
            continue;
        begin = std::min(begin, start);
        end = i;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// Class identifiers of the shell's own places, in lower case.
constexpr std::string_view this_pc_class = "{20d04fe0-3aea-1069-a2d8-08002b30309d}";
constexpr std::string_view home_class = "{f874310e-b6b7-47dc-bc84-b9e6b38f5903}";
constexpr std::string_view quick_access_class = "{679f85cb-0220-4080-b29b-5540cc05aab6}";
constexpr std::string_view recycle_bin_class = "{645ff040-5081-101b-9f08-00aa002f954e}";

bool is_scheme_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// A scheme needs two characters at least, so that a drive letter ("C:") is not one.
bool begins_with_scheme(std::string_view text)
{
    size_t const colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    return std::all_of(text.begin(), text.begin() + static_cast<ptrdiff_t>(colon), is_scheme_char);
}

} // namespace

ExplorerTarget parse_explorer_target(std::string_view target)
{
    std::string_view text = trim_white_space(target);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = trim_white_space(text.substr(1, text.size() - 2));
    std::string const lower = ascii_lower(text);

    // A class location may come as "::{...}" or as the shell name "shell:::{...}".
    std::string_view location = lower;
    if (location.starts_with("shell:::"))
        location.remove_prefix(6);
    if (location.starts_with("::")) {
        std::string_view const id = location.substr(2);
        if (id == this_pc_class || id == home_class || id == quick_access_class)
            return ThisPcTarget {};
        if (id == recycle_bin_class)
            return RecycleBinTarget {};
        return HandBackTarget { std::string(text) };
    }
    if (lower.starts_with("shell:")) {
        std::string_view const name = std::string_view(lower).substr(6);
        if (name == "mycomputerfolder" || name == "homefolder")
            return ThisPcTarget {};
        if (name == "recyclebinfolder")
            return RecycleBinTarget {};
        return HandBackTarget { std::string(text) };
    }
    if (begins_with_scheme(text))
        return HandBackTarget { std::string(text) };
    return PathTarget { std::string(text) };
}

bool setting_flag_in(std::string_view document, std::string_view key)
{
    core::json::Reader reader(core::json::strip_byte_order_mark(document));
    auto value = reader.read_value();
    if (!value || !reader.expect_end() || !value->is_object())
        return false;
    auto const* member = value->as_object().find(key);
    return member && member->is_bool() && member->as_bool();
}

std::string normalise_hand_back_target(std::string_view target)
{
    std::string text;
    for (char c : trim_white_space(target)) {
        if (c != '\t' && c != '\r' && c != '\n')
            text += c;
    }
    while (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        text.pop_back();
    return core::to_lower(text);
}

HandBackVerdict count_hand_back_in(HandBackLog& log, std::string_view target, int64_t now_ms)
{
    std::erase_if(log.recent, [&](HandBackLog::Entry const& entry) {
        return entry.time_ms > now_ms || now_ms - entry.time_ms > hand_back_window_ms;
    });
    std::erase_if(log.left_alone, [&](std::string const& left) {
        return std::none_of(log.recent.begin(), log.recent.end(),
            [&](HandBackLog::Entry const& entry) { return entry.target == left; });
    });

    std::string key = normalise_hand_back_target(target);
    auto const earlier = std::count_if(
        log.recent.begin(), log.recent.end(), [&](HandBackLog::Entry const& entry) { return entry.target == key; });
    log.recent.push_back({ now_ms, key });
    if (earlier < hand_back_limit)
        return HandBackVerdict::Launch;
    if (std::find(log.left_alone.begin(), log.left_alone.end(), key) != log.left_alone.end())
        return HandBackVerdict::LeftAlone;
    log.left_alone.push_back(std::move(key));
    return HandBackVerdict::NewlyLeftAlone;
}

// "T<tab><milliseconds><tab><target>" for a hand-back, "L<tab><target>" for a target left alone.
// A normalised target holds no tab or line break, so each entry is one line.
HandBackLog parse_hand_back_log(std::string_view text)
{
    HandBackLog log;
    while (!text.empty()) {
        size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with("L\t")) {
            log.left_alone.emplace_back(line.substr(2));
        } else if (line.starts_with("T\t")) {
            line.remove_prefix(2);
            size_t const tab = line.find('\t');
            int64_t time = 0;
            if (tab == std::string_view::npos)
                continue;
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, time);
            if (ec != std::errc() || ptr != line.data() + tab)
                continue;
            log.recent.push_back({ time, std::string(line.substr(tab + 1)) });
        }
    }
    return log;
}

std::string format_hand_back_log(HandBackLog const& log)
{
    std::string text;
    for (auto const& entry : log.recent)
        text += "T\t" + std::to_string(entry.time_ms) + "\t" + entry.target + "\n";
    for (auto const& target : log.left_alone)
        text += "L\t" + target + "\n";
    return text;
}

} // namespace vumo::app
