// The arguments of a shortcut that someone pinned to the taskbar, read back from the shortcut
// file: any text is judged without a failure, and a text without a word never counts as
// transient.

#include "app/platform/shortcuts.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <algorithm>
#include <string>

using namespace vumo;
using namespace vumo::app;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // The file holds UTF-16, unpaired surrogates and all.
    std::wstring arguments(size / 2, L'\0');
    for (size_t i = 0; i < arguments.size(); ++i)
        arguments[i] = wchar_t(data[2 * i] | (data[2 * i + 1] << 8));
    bool const transient = arguments_are_transient(arguments);
    bool const blank = std::all_of(arguments.begin(), arguments.end(), [](wchar_t c) { return is_white_space(c); });
    if (blank)
        VUMO_FUZZ_CHECK(!transient);
    auto const change = pin_change("Dovrelint.Vumo", arguments, "Dovrelint.Vumo");
    VUMO_FUZZ_CHECK(change.has_value() == transient);
    return 0;
}
