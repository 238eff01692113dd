// The change journal's records as one read returns them: any bytes parse to records whose names
// came from inside the buffer, or to nothing.

#include "fuzz/targets/fuzz_check.h"
#include "indexd/usn.h"

using namespace vumo;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    auto read = indexd::parse_journal_batch(std::as_bytes(std::span(data, size)));
    if (!read) {
        VUMO_FUZZ_CHECK(size < 8);
        return 0;
    }
    for (auto const& record : read->records)
        VUMO_FUZZ_CHECK(record.name.size() <= 3 * size);
    return 0;
}
