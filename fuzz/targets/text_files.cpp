// Text files as the text preview reads them: the encoding decided from the head and the head
// decoded, the line index built over the whole file and lines read back through it. Decoded text
// is valid UTF-8; the index's line starts ascend from where it began, within the file, and every
// line read back is one of the index's lines.

#include "core/fs/memory_reader.h"
#include "formats/text.h"
#include "formats/text_lines.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <atomic>

using namespace vumo;
using namespace vumo::formats;

namespace {

// Latin-1, as a stand-in for the system's legacy code page.
std::string latin1(std::span<uint8_t const> bytes)
{
    std::string out;
    for (uint8_t byte : bytes)
        append_utf8(out, byte);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::span<uint8_t const> const bytes(data, size);
    auto const decoded = decode_text_bytes(bytes, latin1);
    if (decoded)
        VUMO_FUZZ_CHECK(is_valid_utf8(decoded->text));
    TextEncoding const encoding = decoded ? decoded->encoding : TextEncoding::Utf8;

    uint32_t const start = byte_order_mark_length(bytes);
    VUMO_FUZZ_CHECK(start <= size);
    core::MemoryReader reader(core::Bytes(bytes.begin(), bytes.end()));
    std::atomic<bool> const cancel { false };
    auto const index = build_line_index(reader, start, encoding, cancel);
    VUMO_FUZZ_CHECK(index.has_value() && index->has_value());
    auto const& lines = **index;
    VUMO_FUZZ_CHECK(!lines.line_starts.empty() && lines.line_starts.front() == start);
    for (size_t i = 1; i < lines.line_starts.size(); ++i)
        VUMO_FUZZ_CHECK(lines.line_starts[i - 1] < lines.line_starts[i]);
    VUMO_FUZZ_CHECK(lines.line_starts.back() <= lines.end && lines.end <= size);

    // The first lines, the last ones and a range past the end.
    size_t const count = lines.line_count();
    for (auto [first, end] : { std::pair<size_t, size_t> { 0, 8 }, { count > 4 ? count - 4 : 0, count + 3 } }) {
        auto const read = read_lines(reader, lines, first, end, latin1);
        VUMO_FUZZ_CHECK(read.has_value());
        VUMO_FUZZ_CHECK(read->size() == std::min(end, count) - std::min(first, count));
        for (auto const& line : *read)
            VUMO_FUZZ_CHECK(is_valid_utf8(line));
    }
    return 0;
}
