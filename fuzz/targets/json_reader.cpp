// The JSON reader on any bytes: it must refuse or read, never crash; a document it reads prints
// (pretty and compact) to text that reads back to the same value.

#include "core/json/printer.h"
#include "core/json/reader.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using core::json::Reader;

namespace {

void check_reads_back(core::json::Value const& value, std::string const& printed)
{
    Reader again(printed);
    auto reread = again.read_value();
    VUMO_FUZZ_CHECK(reread.has_value());
    VUMO_FUZZ_CHECK(again.expect_end().has_value());
    VUMO_FUZZ_CHECK(*reread == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    Reader reader(core::json::strip_byte_order_mark(fuzz::as_text(data, size)));
    auto value = reader.read_value();
    if (!value) {
        // The message of a refusal is built for any input.
        (void)value.error().to_string();
        return 0;
    }
    if (!reader.expect_end())
        return 0;
    check_reads_back(*value, core::json::to_pretty_string(*value));
    check_reads_back(*value, core::json::to_compact_string(*value));
    return 0;
}
