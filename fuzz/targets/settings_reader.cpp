// The settings document reader, with the upgrades of older documents, on any text: it reads a
// whole record or refuses with a position; a record it reads is written as a document that reads
// back to the same record.

#include "app/settings/settings_document.h"
#include "app/settings/settings_reader.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto settings = app::parse_settings(fuzz::as_text(data, size));
    if (!settings)
        return 0;
    auto text = app::settings_document_text(*settings);
    if (!text)
        return 0; // a path that is not Unicode cannot be written, and says so
    auto again = app::parse_settings(*text);
    VUMO_FUZZ_CHECK(again.has_value());
    VUMO_FUZZ_CHECK(*again == *settings);
    return 0;
}
