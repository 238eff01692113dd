// The search query language and its term editing on any text: tokens, the parsed query, the
// filter controls' choices and every rewrite of the text must come out for any input.

#include "core/index_query/query.h"
#include "core/index_query/term_editing.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::core;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    std::string_view query = input.rest_text();
    // A fixed clock (2024-06-15 12:00 UTC) and a zone from the input, up to 14 hours either way.
    int64_t const now = 1718452800;
    int64_t const utc_offset = (int64_t(choice % 57) - 28) * 1800;

    for (auto const& token : tokenize_query(query)) {
        VUMO_FUZZ_CHECK(token.offset + token.text.size() <= query.size());
        VUMO_FUZZ_CHECK(query.substr(token.offset, token.text.size()) == token.text);
    }
    auto parsed = parse_query(query, now, utc_offset);
    (void)passes_query_filters(parsed, "name.txt", choice & 1, 4096, now - 3600);
    (void)parse_size_value(query);
    (void)parse_date_term(query, now, utc_offset);

    (void)date_filter_choice(query, now, utc_offset);
    (void)size_filter_choice(query);
    (void)type_filter_choice(query);
    auto const kind = static_cast<TermKind>((choice >> 1) % 4);
    (void)query_terms_of_kind(query, kind);
    (void)replace_query_terms_of_kind(query, kind, std::nullopt);
    (void)replace_query_terms_of_kind(query, kind, "size:>1mb");

    auto split = split_filter_terms(query, choice & 0x80);
    auto joined = join_query_terms(split.terms, split.text);
    (void)parse_query(joined, now, utc_offset);
    (void)build_search_filter(query, true);
    (void)build_search_filter(query, false);
    (void)has_fuzzy_word(query);
    return 0;
}
