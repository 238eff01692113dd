// The thumbnail cache's files as they may be found on disk after a crash, a full disk or another
// program's writes: the index checkpoint, a segment's tail and single records. An index that reads
// writes back to one that reads the same; a tail scan reports only records that lie inside the
// file, in order, each of which passes the record check; a valid record's key and data lie inside it.

#include "core/thumb_cache/thumb_cache_format.h"
#include "fuzz/targets/fuzz_check.h"

#include <algorithm>
#include <cstring>

using namespace vumo;
using namespace vumo::core;

namespace {

bool inside(std::span<uint8_t const> part, std::span<uint8_t const> whole)
{
    return part.empty()
        || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

void check_index(std::span<uint8_t const> bytes)
{
    auto const index = read_thumb_index(bytes);
    if (!index)
        return;
    Bytes const written = write_thumb_index(index->segments, index->entries);
    auto const again = read_thumb_index(written);
    VUMO_FUZZ_CHECK(again.has_value());
    VUMO_FUZZ_CHECK(again->segments == index->segments);
    VUMO_FUZZ_CHECK(again->entries == index->entries);
}

void check_tail(std::span<uint8_t const> bytes, uint64_t from)
{
    ReadExactAt const read = [bytes](uint64_t offset, std::span<uint8_t> buffer) {
        if (offset > bytes.size() || buffer.size() > bytes.size() - offset)
            return false;
        std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), buffer.size(), buffer.begin());
        return true;
    };
    auto const scan = scan_thumb_segment_tail(read, from, bytes.size());
    uint64_t last_end = from;
    for (auto const& record : scan.records) {
        VUMO_FUZZ_CHECK(record.offset >= last_end);
        VUMO_FUZZ_CHECK(uint64_t { record.offset } + record.length <= bytes.size());
        auto const whole = bytes.subspan(record.offset, record.length);
        VUMO_FUZZ_CHECK(is_valid_thumb_record(whole));
        VUMO_FUZZ_CHECK(fnv1a64(thumb_record_key(whole)) == record.key_hash);
        last_end = uint64_t { record.offset } + record.length;
    }
    VUMO_FUZZ_CHECK(scan.valid_end == last_end);
}

void check_record(std::span<uint8_t const> bytes)
{
    if (!is_valid_thumb_record(bytes))
        return;
    auto const key = thumb_record_key(bytes);
    auto const data = thumb_record_data(bytes);
    VUMO_FUZZ_CHECK(inside(key, bytes) && inside(data, bytes));
    VUMO_FUZZ_CHECK(encode_thumb_record(key, data) == Bytes(bytes.begin(), bytes.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> const bytes(data, size);
    check_index(bytes);
    check_tail(bytes, thumb_segment_header_size);
    check_tail(bytes, 0);
    check_record(bytes);

    std::string_view const name = fuzz::as_text(data, std::min<size_t>(size, 64));
    if (auto const number = parse_thumb_segment_file_name(name))
        VUMO_FUZZ_CHECK(parse_thumb_segment_file_name(thumb_segment_file_name(*number)) == number);
    return 0;
}
