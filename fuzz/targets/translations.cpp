// The reader of the translation text files on any text: the input's first line names the family,
// the rest is its file. It reads the keys or names a fault with its line; never more.

#include "app/i18n/generate/text_files.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::i18n_text_files;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view text = fuzz::as_text(data, size);
    auto const cut = text.find('\n');
    if (cut == std::string_view::npos)
        return 0;
    Catalogue catalogue;
    if (auto fault = read_family(text.substr(0, cut), "family.txt", text.substr(cut + 1), catalogue)) {
        VUMO_FUZZ_CHECK(fault->where.starts_with("family.txt"));
        return 0;
    }
    for (auto const& table : catalogue.tables)
        VUMO_FUZZ_CHECK(table.size() == catalogue.origin.size());
    (void)check_placeholders(catalogue);
    return 0;
}
