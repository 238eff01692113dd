// Paths and addresses as users type or paste them: remote addresses (percent escapes, IPv6
// literals, ports), Windows paths (UNC, verbatim, device forms) and every location helper that
// takes them apart or joins them. A remote address that parses is written in its canonical form,
// which parses back to the same address.

#include "core/internal/windows_path.h"
#include "core/location/location.h"
#include "core/location/remote_address.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::core;

namespace {

void check_remote(std::string_view text, PercentDecode decode)
{
    auto address = parse_remote_address(text, decode);
    if (!address)
        return;
    VUMO_FUZZ_CHECK(!address->host.empty());
    auto canonical = format_remote_address(*address);
    auto again = parse_remote_address(canonical, PercentDecode::No);
    VUMO_FUZZ_CHECK(again.has_value() && *again == *address);
    (void)remote_origin_text(*address);
    (void)remote_host_text(*address);
    (void)remote_root(*address);
    (void)join_remote_path(*address, "../a/./b");
    (void)remote_parent(*address);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    std::string_view text = input.rest_text();
    // The second path of the helpers that take two: the text after the first line feed.
    std::string_view other;
    if (auto cut = text.find('\n'); cut != std::string_view::npos) {
        other = text.substr(cut + 1);
        text = text.substr(0, cut);
    }

    check_remote(text, choice & 1 ? PercentDecode::Yes : PercentDecode::No);
    (void)split_remote_scheme(text);
    (void)is_remote_address(text);
    (void)canonical_remote_path(text);
    (void)location_lookup_key(text);
    (void)percent_decode_or_keep(text);
    (void)normalize_remote_path(text);

    auto split = internal::split_windows_path(text);
    for (auto const& element : split.elements) {
        VUMO_FUZZ_CHECK(element.text.data() >= text.data());
        VUMO_FUZZ_CHECK(element.text.data() + element.text.size() <= text.data() + text.size());
        if (element.kind == internal::PathElement::Kind::Prefix)
            (void)internal::unc_server_share(split.prefix, element.text);
    }
    (void)normalize_location(text);
    (void)bare_server_name(text);
    (void)strip_verbatim_prefix(text);
    (void)path_from_components(text, choice >> 4);
    (void)join_location(text, other);
    (void)parent_location(text);
    (void)location_crumbs(text);
    (void)path_display_name(text);
    (void)display_leaf_name(text);
    (void)folded_components(text);
    (void)strip_surrounding_quotes(text);
    (void)check_file_name(text);
    (void)is_long_path(text);
    (void)is_wsl_path(text);
    (void)child_path(other.empty() ? std::nullopt : std::optional(other), text);
    std::string base(text);
    internal::append_path(base, other);
    return 0;
}
