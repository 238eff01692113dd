#pragma once

// One request handed to the engine that does the work item by item, as one run. Two routes do it:
// the Windows copy engine (IFileOperation), which asks the user about collisions and shows its own
// progress, and the plain route of the program's own file calls, for a Windows whose copy engine
// does nothing (Wine answers E_NOTIMPL to every call). The route is chosen once per process, before
// any work. Both report each item to the same sink (engine_sink.h), so the runner, the failures and
// the undo records are shared.
//
// A run happens on its caller's thread, which it enters into COM (apartment-threaded) when needed.

#include "fileops/engine_sink.h"
#include "fileops/file_op.h"
#include "platform/item_failure.h"
#include "platform/platform_error.h"

#include <functional>
#include <optional>
#include <vector>

struct HWND__;

namespace vumo::fileops {

enum class EngineRoute : uint8_t {
    CopyEngine,
    Plain,
};

// The route of this process: the copy engine unless a fresh one answers E_NOTIMPL.
EngineRoute engine_route();
// Tests choose the route, or with none leave it to the probe.
void set_engine_route_for_testing(std::optional<EngineRoute> route);
// Tests give the copy engine route a fake engine: `make` fills an IFileOperation pointer or
// answers an error HRESULT. None gives back CoCreateInstance.
void set_file_operation_factory_for_testing(std::function<int32_t(void** engine)> make);

struct EngineRun {
    std::optional<PlatformError> error; // none: the run went through
    bool aborted = false; // the engine or the user stopped some of the work
    // The run cannot say what it did (the copy engine refused the sink, or the plain route
    // recycled through the shell): nothing of it may be undone.
    bool untracked = false;
};

// Runs `request` (a copy or move through its steps, any other kind as it is). Items that cannot
// even be queued are appended to `failures`; everything else reaches the sink.
EngineRun run_copy_engine(
    FileOp const& request, HWND__* owner, EngineSink* sink, std::vector<ItemFailure>& failures, bool elevated);

// While one lives on a thread, the copy engine works without asking and without a window of its
// own (the fast paths hand it items they refused, with the user's answers already known).
class QuietEngineScope {
public:
    QuietEngineScope();
    ~QuietEngineScope();
    QuietEngineScope(QuietEngineScope const&) = delete;
    QuietEngineScope& operator=(QuietEngineScope const&) = delete;

private:
    bool m_previous;
};
bool quiet_engine();

// The copy engine's flags for a request (FOF_ and FOFX_ bits).
uint32_t engine_flags(FileOp const& request, bool elevated, bool quiet);

} // namespace vumo::fileops
