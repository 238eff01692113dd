#include "app/ops/failure_text.h"

#include "app/app_error.h"
#include "app/i18n/translate.h"
#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/conflict_plan.h"
#include "platform/utf.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <utility>

namespace vumo::app {

namespace {

// The item's last component, or the whole path for a drive root.
std::string display_name(std::string_view path)
{
    auto const last = core::last_component(path);
    return to_utf8(to_wide_nul(last.empty() ? path : last));
}

bool strictly_contains(std::string_view source, std::string_view path)
{
    return core::is_at_or_under(path, source) && !fileops::same_path_components(path, source);
}

std::string_view single_key(FailureReason reason)
{
    switch (reason) {
    case FailureReason::InUse:
        return text_key("fail.in_use");
    case FailureReason::AccessDenied:
        return text_key("fail.access_denied");
    case FailureReason::ReadOnly:
        return text_key("fail.read_only");
    case FailureReason::PathTooLong:
        return text_key("fail.too_long");
    case FailureReason::NoRecycleBin:
        return text_key("fail.no_recycle_bin");
    case FailureReason::TooBigForBin:
        return text_key("fail.too_big_for_bin");
    case FailureReason::BadName:
        return text_key("fail.bad_name");
    case FailureReason::BadNameInside:
        return text_key("fail.bad_name_inside");
    case FailureReason::DiskFull:
        return text_key("fail.disk_full");
    case FailureReason::Offline:
        return text_key("fail.offline");
    case FailureReason::NameTaken:
        return text_key("fail.name_taken");
    case FailureReason::PropertiesLost:
        return text_key("fail.properties_lost");
    case FailureReason::StillBusy:
        return text_key("fail.still_busy");
    case FailureReason::Gone:
    case FailureReason::DriveGone:
    case FailureReason::Other:
        break;
    }
    return text_key("error.path");
}

std::string_view summary_key(FailureReason reason)
{
    switch (reason) {
    case FailureReason::InUse:
        return text_key("fail.why_in_use");
    case FailureReason::AccessDenied:
        return text_key("fail.why_denied");
    case FailureReason::ReadOnly:
        return text_key("fail.why_read_only");
    case FailureReason::PathTooLong:
        return text_key("fail.why_too_long");
    case FailureReason::NoRecycleBin:
    case FailureReason::TooBigForBin:
        return text_key("fail.why_no_bin");
    case FailureReason::BadName:
    case FailureReason::BadNameInside:
        return text_key("fail.why_bad_name");
    case FailureReason::DiskFull:
        return text_key("fail.why_disk_full");
    case FailureReason::Offline:
        return text_key("fail.why_offline");
    case FailureReason::Gone:
        return text_key("fail.why_gone");
    case FailureReason::DriveGone:
        return text_key("fail.drive_gone");
    case FailureReason::NameTaken:
        return text_key("fail.why_name_taken");
    case FailureReason::PropertiesLost:
        return text_key("fail.why_properties_lost");
    case FailureReason::StillBusy:
        return text_key("fail.why_still_busy");
    case FailureReason::Other:
        break;
    }
    return text_key("fail.why_other");
}

bool is_bin_reason(FailureReason reason)
{
    return reason == FailureReason::NoRecycleBin || reason == FailureReason::TooBigForBin
        || reason == FailureReason::BadName || reason == FailureReason::BadNameInside;
}

std::string holders_text(std::vector<Holder> const& holders)
{
    auto const separator = translate_or_key("ops.list_separator");
    std::string out;
    for (size_t i = 0; i < holders.size() && i < 2; ++i) {
        if (i > 0)
            out += separator;
        out += translate_or_key("fail.app_pid", { { "app", holders[i].app }, { "pid", holders[i].pid } });
    }
    if (holders.size() > 2)
        out += translate_or_key("fail.more_apps", { { "count", holders.size() - 2 } });
    return out;
}

// The most frequent reason; a tie goes to the one seen first.
FailureReason dominant_reason(std::vector<ItemFailure> const& failures)
{
    std::vector<std::pair<FailureReason, size_t>> counts;
    for (auto const& failure : failures) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](auto const& c) { return c.first == failure.reason; });
        if (it == counts.end())
            counts.emplace_back(failure.reason, 1);
        else
            ++it->second;
    }
    FailureReason best = FailureReason::Other;
    size_t best_count = 0;
    for (auto const& [reason, count] : counts) {
        if (count > best_count) {
            best = reason;
            best_count = count;
        }
    }
    return best;
}

std::string why_text(std::vector<ItemFailure> const& failures, FailureReason dominant)
{
    if (dominant == FailureReason::Other) {
        for (auto const& failure : failures) {
            if (failure.reason != dominant || failure.detail.empty())
                continue;
            std::string detail = failure.detail;
            while (!detail.empty() && detail.back() == '.')
                detail.pop_back();
            return detail;
        }
    }
    return translate_or_key(summary_key(dominant));
}

std::string summary(std::vector<ItemFailure> const& failures, std::vector<std::string> const& sources)
{
    // Every distinct name, in order; the first three are shown and the rest counted.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (auto const& failure : failures) {
        auto const source = std::find_if(sources.begin(), sources.end(),
            [&](std::string const& s) { return core::is_at_or_under(failure.path, s); });
        std::string name = display_name(source == sources.end() ? failure.path : *source);
        if (name.empty() || looks_temporary(name) || !seen.insert(name).second)
            continue;
        names.push_back(std::move(name));
    }
    size_t const more = names.size() > 3 ? names.size() - 3 : 0;
    std::string const why = why_text(failures, dominant_reason(failures));
    std::string body = why;
    if (!names.empty()) {
        auto const separator = translate_or_key("ops.list_separator");
        std::string list;
        for (size_t i = 0; i < names.size() && i < 3; ++i) {
            if (i > 0)
                list += separator;
            list += names[i];
        }
        if (more > 0)
            list += translate_or_key("fail.more_items", { { "count", more } });
        body = translate_or_key("fail.why_names", { { "why", why }, { "names", list } });
    }
    size_t const n = failures.size();
    return translate_or_key(counted_key("fail.many", n == 1 ? "one" : "other"),
        { { "count", with_thousands_commas(n) }, { "list", body } });
}

bool is_hex_id_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-' || c == '_';
}

size_t character_count(std::string_view text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

std::string describe_item_failure(ItemFailure const& failure)
{
    std::string const name = display_name(failure.path);
    switch (failure.reason) {
    case FailureReason::InUse:
        if (failure.holders.empty())
            break;
        return translate_or_key("fail.in_use_by", { { "name", name }, { "apps", holders_text(failure.holders) } });
    case FailureReason::Gone:
    case FailureReason::Other:
        return translate_or_key("error.path", { { "path", name }, { "error", failure.detail } });
    case FailureReason::DriveGone:
        return translate_or_key("error.path", { { "path", name }, { "error", translate_or_key("fail.drive_gone") } });
    default:
        break;
    }
    return translate_or_key(single_key(failure.reason), { { "name", name } });
}

std::string explain_failure(std::vector<ItemFailure> const& failures, std::vector<std::string> const& sources)
{
    bool const single = failures.size() == 1 && !looks_temporary(display_name(failures.front().path))
        && std::none_of(sources.begin(), sources.end(),
            [&](std::string const& source) { return strictly_contains(source, failures.front().path); });
    std::string out = single ? describe_item_failure(failures.front()) : summary(failures, sources);
    auto has = [&](auto pred) { return std::any_of(failures.begin(), failures.end(), pred); };
    std::string_view hint;
    if (has([](ItemFailure const& f) { return f.reason == FailureReason::InUse; }))
        hint = text_key("fail.hint_close");
    else if (has([](ItemFailure const& f) { return is_bin_reason(f.reason); }))
        hint = text_key("fail.hint_permanent");
    if (!hint.empty())
        out += translate_or_key("fail.sentence_gap") + translate_or_key(hint);
    return out;
}

bool looks_temporary(std::string_view name)
{
    size_t const characters = character_count(name);
    if (characters >= 3 && name[0] == '$' && (name[1] == 'I' || name[1] == 'R' || name[1] == 'i' || name[1] == 'r'))
        return true;
    if (name.starts_with("~$") || name.ends_with("~"))
        return true;
    if (auto const dot = name.rfind('.'); dot != std::string_view::npos) {
        auto const extension = name.substr(dot + 1);
        if (extension.size() == 3 && (extension[0] | 0x20) == 't' && (extension[1] | 0x20) == 'm'
            && (extension[2] | 0x20) == 'p')
            return true;
    }
    auto const stem = name.substr(0, name.find('.'));
    bool digit = false;
    bool letter = false;
    for (char c : stem) {
        if (!is_hex_id_char(c))
            return false;
        digit = digit || (c >= '0' && c <= '9');
        letter = letter || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    return stem.size() >= 12 && digit && letter;
}

} // namespace vumo::app
