// A registry value as another program may have left it: any kind and any bytes give either no
// text or valid WTF-8 text without NUL, no longer than the value's UTF-16 units.

#include "core/folder_handler/registry_access.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <cstdint>
#include <string>

using namespace vumo;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1)
        return 0;
    core::RegValue value { static_cast<uint32_t>(data[0] % 5), { data + 1, data + size } };
    auto const text = core::reg_value_text(value);
    VUMO_FUZZ_CHECK(text.has_value() == (value.kind == 1 || value.kind == 2));
    if (!text)
        return 0;
    VUMO_FUZZ_CHECK(text->find('\0') == std::string::npos);
    // Every character reads back, lone surrogates included, and takes no more units than the value has.
    size_t units = 0;
    for (size_t i = 0; i < text->size();) {
        auto const c = decode_utf8(*text, i, Surrogates::Allow);
        VUMO_FUZZ_CHECK(c.has_value());
        units += *c >= 0x10000 ? 2 : 1;
    }
    VUMO_FUZZ_CHECK(units <= value.data.size() / 2);
    return 0;
}
