#pragma once

// The owner of a service control manager handle (of the manager or of one service).

#include "platform/handle.h"

#include <windows.h>

namespace vumo::indexd {

struct ServiceHandleTraits {
    using Type = SC_HANDLE;
    static Type invalid() { return nullptr; }
    static void close(Type h) { CloseServiceHandle(h); }
};
using UniqueService = UniqueHandle<ServiceHandleTraits>;

} // namespace vumo::indexd
