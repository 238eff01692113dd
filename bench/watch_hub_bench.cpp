// The relist that a batch too large asks for: a burst of changes in a watched folder turns into
// one Relist message, and the pane lists the folder again through the listing service. Measured:
// the relist itself, from start_listing to the complete FolderListed, for folders of 10,000 and
// 100,000 files; as counters, how long the burst took and when after its start the Relist came.

#include "core/fs/windows_file_system.h"
#include "core/service/listing.h"
#include "core/tests/burst_files.h"
#include "platform/channel.h"
#include "platform/testing/temp_dir.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace vumo;
using namespace vumo::core;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Pane {
public:
    Pane()
    {
        auto [tx, rx] = channel<Arrival>();
        m_messages = std::move(rx);
        m_loader.emplace(local_file_system(), [tx = std::move(tx)](ListingMessage m) {
            tx.send({ std::move(m), Clock::now() });
        });
    }

    // Lists the folder and waits for the complete listing; its number of entries, or none.
    std::optional<size_t> list(std::string const& path, bool watch)
    {
        auto const request = m_loader->start_listing(path, ListingOptions { .watch = watch });
        while (auto arrival = m_messages.recv_for(60s)) {
            auto const* listed = std::get_if<ListingMessage::FolderListed>(&arrival->message.value);
            if (listed && listed->complete && listed->request_id == request)
                return listed->entries->size();
        }
        return std::nullopt;
    }
    // When the first Relist arrived.
    std::optional<Clock::time_point> wait_for_relist(std::chrono::milliseconds timeout)
    {
        auto const deadline = Clock::now() + timeout;
        while (auto arrival = m_messages.recv_until(deadline))
            if (std::holds_alternative<ListingMessage::Relist>(arrival->message.value))
                return arrival->at;
        return std::nullopt;
    }

private:
    struct Arrival {
        ListingMessage message;
        Clock::time_point at;
    };
    Receiver<Arrival> m_messages;
    std::optional<ListingLoader> m_loader;
};

void relist_after_burst(benchmark::State& state)
{
    int const files = static_cast<int>(state.range(0));
    test::TempDir dir;
    Pane pane;
    if (!pane.list(dir.path(), true)) {
        state.SkipWithError("the folder could not be listed");
        return;
    }
    // Give the watch a moment to be armed beside the listing.
    std::this_thread::sleep_for(300ms);
    auto const burst_start = Clock::now();
    auto const burst = test::make_files_fast(dir.path(), "item-", files);
    if (!burst) {
        state.SkipWithError("the files could not be made");
        return;
    }
    auto const relisted = pane.wait_for_relist(10s);
    if (!relisted) {
        state.SkipWithError("no relist came");
        return;
    }
    // A long burst is relisted while it still goes on: measured from its start.
    auto const relist_latency = *relisted - burst_start;

    for (auto _ : state) {
        auto const started = Clock::now();
        auto const listed = pane.list(dir.path(), false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        if (!listed || *listed != static_cast<size_t>(files)) {
            state.SkipWithError("the relist did not list every file");
            return;
        }
    }
    state.counters["burst_ms"] = static_cast<double>(burst->count());
    state.counters["relist_message_after_ms"] = std::chrono::duration<double, std::milli>(relist_latency).count();
}
BENCHMARK(relist_after_burst)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
