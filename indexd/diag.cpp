#include "indexd/diag.h"

#include <fmt/format.h>

#include <chrono>
#include <limits>

namespace vumo::indexd {

namespace {

constexpr uint64_t default_watch_seconds = 20;

double seconds_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now)
{
    return std::chrono::duration<double>(now - start).count();
}

std::optional<uint64_t> parse_watch_seconds(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char const c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, uint64_t(c - '0'), &value))
            return std::nullopt;
    }
    return value;
}

} // namespace

MftArguments mft_arguments(std::span<std::string const> arguments)
{
    MftArguments parsed;
    if (!arguments.empty() && !(arguments[0].size() > 1 && arguments[0].starts_with("--")))
        parsed.volume = arguments[0];
    for (auto const& argument : arguments)
        parsed.background = parsed.background || argument == "--background";
    return parsed;
}

ListingCounts count_volume_listing(MftListing& listing, std::string_view volume)
{
    ListingCounts counts;
    walk_volume_listing(listing, volume, {}, [&](Listed&& record) {
        ++counts.items;
        if (record.attributes & 0x10)
            ++counts.folders;
        counts.bytes += record.size;
        return true;
    });
    return counts;
}

std::string mft_report_line(
    std::string_view volume, uint64_t records, ListingCounts const& counts, double read_seconds, double total_seconds)
{
    return fmt::format("{}: {} records, {} items ({} folders, {:.1f} GB); read {:.2f} s, total {:.2f} s", volume,
        records, counts.items, counts.folders, double(counts.bytes) / 1e9, read_seconds, total_seconds);
}

int run_mft_command(std::span<std::string const> arguments, DiagOutput const& output, MftOpener const& open)
{
    MftArguments const parsed = mft_arguments(arguments);
    auto const start = std::chrono::steady_clock::now();
    auto listing = open(parsed.volume, parsed.background, [] { return false; });
    if (!listing) {
        output.report_error(parsed.volume + " (run as administrator): " + listing.error().text());
        return 1;
    }
    double const read_seconds = seconds_since(start, std::chrono::steady_clock::now());
    uint64_t const records = listing->records.size();
    ListingCounts const counts = count_volume_listing(*listing, parsed.volume);
    output.print_line(mft_report_line(
        parsed.volume, records, counts, read_seconds, seconds_since(start, std::chrono::steady_clock::now())));
    return 0;
}

ProbeArguments probe_arguments(std::span<std::string const> arguments)
{
    ProbeArguments parsed;
    if (!arguments.empty())
        parsed.volume = arguments[0];
    if (arguments.size() > 1)
        parsed.seconds = parse_watch_seconds(arguments[1]).value_or(default_watch_seconds);
    return parsed;
}

int run_probe_command(ProbeArguments const& arguments, DiagOutput const& output, ProbeEnvironment const& environment)
{
    std::string const& volume = arguments.volume;
    auto const journal = environment.query(volume);
    if (!journal) {
        std::string const error = windows_error_message(journal.error().code);
        if (journal.error().kind == JournalQueryError::Kind::CannotOpen)
            output.report_error("cannot open " + volume + " (run as administrator): " + error);
        else
            output.report_error("no change journal on " + volume + ": " + error);
        return 1;
    }
    output.print_line(fmt::format("journal 0x{:x}: first {} next {} ({:.1f} MB of history)", journal->journal_id,
        journal->first_usn, journal->next_usn, double(journal->next_usn - journal->first_usn) / 1048576.0));

    auto reader = environment.open_reader ? environment.open_reader(volume, *journal) : nullptr;
    if (!reader) {
        output.report_error("read failed: this build has no change-journal reader");
        return 1;
    }
    auto const history_start = environment.now();
    int64_t position = journal->first_usn;
    uint64_t records = 0;
    uint64_t paths = 0;
    while (position < journal->next_usn) {
        auto batch = reader->read(position);
        if (!batch) {
            output.report_error("read failed: " + batch.error().to_string());
            return 1;
        }
        if (batch->next_usn <= position)
            break;
        records += batch->records;
        paths += batch->changes.size();
        position = batch->next_usn;
    }
    output.print_line(fmt::format("read {} old records -> {} paths in {:.2f} s", records, paths,
        seconds_since(history_start, environment.now())));

    output.print_line(fmt::format("watching {} for {} s; change some files...", volume, arguments.seconds));
    auto const watch_start = environment.now();
    // Whole seconds past what a duration holds mean "for ever" in practice.
    auto const watch = std::chrono::seconds(
        std::min<uint64_t>(arguments.seconds, uint64_t(std::numeric_limits<int64_t>::max() / 1'000'000'000)));
    while (environment.now() - watch_start < watch) {
        auto batch = reader->read(position);
        if (!batch) {
            output.report_error("read failed: " + batch.error().to_string());
            return 1;
        }
        if (batch->next_usn > position) {
            for (auto const& change : batch->changes)
                output.print_line("  " + change.path + (change.moved_in ? " (folder moved in)" : ""));
            position = batch->next_usn;
        } else {
            environment.sleep(std::chrono::milliseconds(300));
        }
    }
    return 0;
}

} // namespace vumo::indexd
