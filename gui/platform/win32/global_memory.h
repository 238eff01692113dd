#pragma once

// Memory from GlobalAlloc, as the clipboard and drag-and-drop hand it between programs: owned until
// a taker (SetClipboardData, a data object's medium) accepts it, then released to it.

#include "platform/handle.h"

#include <windows.h>

namespace vumo::gui {

struct GlobalMemoryTraits {
    using Type = HGLOBAL;
    static Type invalid() { return nullptr; }
    static void close(Type h) { GlobalFree(h); }
};
using UniqueGlobalMemory = UniqueHandle<GlobalMemoryTraits>;

} // namespace vumo::gui
