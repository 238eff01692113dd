#pragma once

// A copy engine of the tests' own, in place of Windows' IFileOperation (which Wine does not
// implement): it does the queued items on disk with the engine's own file calls and calls the
// progress sink before and after each item as the real engine does, honouring the collision and
// recycle flags. Recycled items go to a folder the test names.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vumo::fileops::test {

struct FakeEngineLog {
    uint32_t flags = 0;
    bool advised = false;
    bool progress_dialog = false;
    std::vector<std::string> queued; // "copy SOURCE -> FOLDER", "delete PATH", ...
};

struct FakeEngineOptions {
    std::string recycle_folder; // where recycled items go
    bool refuse_sink = false; // Advise fails
    // Called before each item is done on disk; answering false stops the run as a user's cancel
    // in the engine's own dialog would.
    std::function<bool(size_t index)> before_item;
};

// Installs the fake as the copy engine of run_copy_engine until the guard goes.
class FakeEngineGuard {
public:
    FakeEngineGuard(FakeEngineOptions options, FakeEngineLog& log);
    ~FakeEngineGuard();
    FakeEngineGuard(FakeEngineGuard const&) = delete;
    FakeEngineGuard& operator=(FakeEngineGuard const&) = delete;
};

} // namespace vumo::fileops::test
