// Costs of matching names one thread at a time, as one job of the name search does: parsing a
// typed query, and 100,000 synthetic names (words, numbers, extensions, a share of Han names with
// their pinyin readings) put through the character-mask test and the matcher for the query kinds
// users type: a short and a long substring, an extension filter alone, a pinyin spelling, and a
// text that matches nothing.

#include "core/index/pinyin.h"
#include "core/index/search_rules.h"
#include "core/index/storage.h"
#include "core/index_query/query.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vumo::core;
using namespace vumo::core::index;

struct Name {
    std::string name;
    std::string readings; // length-prefixed, as the index stores them
    CharMask mask = 0;
    CharMask readings_mask = 0;
    uint8_t reading_count = 0;

    NameView view() const { return { name, mask, readings, readings_mask, reading_count, 0 }; }
};

std::vector<Name> const& synthetic_names()
{
    static std::vector<Name> const names = [] {
        static char const* const words[] = { "report", "invoice", "holiday", "budget", "draft", "final", "notes",
            "quarterly", "summary", "backup", "project", "photo", "meeting", "contract", "scan", "readme", "config",
            "release", "archive", "presentation" };
        static char const* const extensions[]
            = { "pdf", "docx", "jpg", "png", "txt", "xlsx", "mp3", "mp4", "zip", "cpp", "h", "json", "exe", "dll" };
        static char const* const han[] = { "\xE4\xB8\xAD\xE5\x9B\xBD", "\xE6\x96\x87\xE4\xBB\xB6",
            "\xE6\x8A\xA5\xE5\x91\x8A", "\xE7\x85\xA7\xE7\x89\x87" }; // 中国 文件 报告 照片
        std::mt19937 random(12345);
        std::vector<Name> out;
        out.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            Name name;
            int const shape = static_cast<int>(random() % 20);
            if (shape == 0)
                name.name = std::string(han[random() % 4]) + han[random() % 4];
            else
                name.name = std::string(words[random() % 20]) + (shape % 3 == 0 ? " " : "_") + words[random() % 20];
            name.name += "_" + std::to_string(random() % 10000) + "." + extensions[random() % 14];
            name.mask = char_mask(name.name);
            std::string joined;
            for (PinyinVariant const& variant : pinyin_readings(name.name, false)) {
                if (variant.text.size() >= 127 || name.reading_count == 255)
                    break;
                name.readings += static_cast<char>(variant.text.size());
                name.readings += variant.text;
                joined += variant.text;
                ++name.reading_count;
            }
            name.readings_mask = name.reading_count ? char_mask(joined) : 0;
            out.push_back(std::move(name));
        }
        return out;
    }();
    return names;
}

void parse_typed_query(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_query("quarterly report *.pdf size:>1mb dm:thisyear", 1715774400, 3600));
}
BENCHMARK(parse_typed_query);

void match_names(benchmark::State& state, char const* query_text)
{
    std::vector<Name> const& names = synthetic_names();
    ParsedQuery const query = parse_query(query_text, 1715774400, 0);
    bool const has_name = !query.text.empty();
    Pattern const pattern = build_name_pattern(query.text, 0);
    QueryMask const mask = has_name ? query_char_mask(query.text) : QueryMask { 0, QueryMask::NoName };
    Matcher matcher;
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (Name const& name : names) {
            NameView const view = name.view();
            if (!passes_mask_test(mask, view))
                continue;
            if (!passes_query_filters(query, name.name, false, 0, 0))
                continue;
            if (has_name && !match_name_record(mask, pattern, view, matcher).matched)
                continue;
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK_CAPTURE(match_names, three_letters, "rep");
BENCHMARK_CAPTURE(match_names, ten_letters, "quarterlys");
BENCHMARK_CAPTURE(match_names, extension_only, "*.pdf");
BENCHMARK_CAPTURE(match_names, pinyin, "zhongguo");
BENCHMARK_CAPTURE(match_names, nothing, "xqzvk");

} // namespace
BENCHMARK_MAIN();
