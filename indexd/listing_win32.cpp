#include "indexd/listing.h"

#include <windows.h>

#include <chrono>

namespace vumo::indexd {

StopProbe client_alive_probe(IndexdServer const& server, void* pipe)
{
    auto last_look = std::chrono::steady_clock::now();
    return [&server, pipe, last_look]() mutable {
        if (server.stopping())
            return true;
        auto const now = std::chrono::steady_clock::now();
        if (now - last_look < std::chrono::milliseconds(100))
            return false;
        last_look = now;
        // A peek that takes nothing fails once the client has closed its end.
        return !PeekNamedPipe(static_cast<HANDLE>(pipe), nullptr, 0, nullptr, nullptr, nullptr);
    };
}

} // namespace vumo::indexd
