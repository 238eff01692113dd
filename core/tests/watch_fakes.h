#pragma once

// Fakes for the tests of the watch hub and the recheck thread: a file system that knows a few
// items, and a pane that records the messages of its listing request.

#include "core/fs/file_system.h"
#include "core/service/listing.h"
#include "core/tests/file_system_stub.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vumo::test {

using namespace vumo::core;

// A file system that knows the facts of a few items and nothing else.
class FactsFileSystem final : public FileSystemStub {
public:
    std::map<std::string, Entry> items; // by full path
    std::map<std::string, std::string> stored_names; // by full path
    std::optional<IoError> watch_refusal;

    std::vector<Entry> listing; // what read_dir gives, for any folder
    mutable std::atomic<int> read_dir_calls { 0 };

    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view) const override
    {
        ++read_dir_calls;
        return entry_reader_over(listing);
    }
    IoResult<Entry> stat(std::string_view path) const override
    {
        auto const it = items.find(std::string(path));
        if (it == items.end())
            return IoError::from_os_code(2);
        return it->second;
    }
    std::optional<std::string> stored_name(std::string_view path) const override
    {
        auto const it = stored_names.find(std::string(path));
        return it == stored_names.end() ? std::nullopt : std::optional(it->second);
    }
    IoResult<WatchGuard> watch_dir_ex(std::string_view, WatchCallback) const override
    {
        if (watch_refusal)
            return *watch_refusal;
        return WatchGuard(std::make_shared<int>(0));
    }
};

// What the pane received, in order.
struct PaneLog {
    std::vector<ChangeBatch> batches;
    int relists = 0;
    std::vector<std::string> order; // "changes" or "relist"
};

struct Pane {
    std::shared_ptr<FactsFileSystem> fs = std::make_shared<FactsFileSystem>();
    std::shared_ptr<Locked<PaneLog>> log = std::make_shared<Locked<PaneLog>>();
    std::shared_ptr<std::atomic<uint64_t>> current = std::make_shared<std::atomic<uint64_t>>(7);

    ListingContext context(uint64_t request_id = 7) const
    {
        auto callback = std::make_shared<ListingCallback const>([log = log](ListingMessage message) {
            log->with_locked([&](PaneLog& pane) {
                if (auto* changes = std::get_if<ListingMessage::Changes>(&message.value)) {
                    pane.batches.push_back(changes->batch);
                    pane.order.push_back("changes");
                } else if (std::holds_alternative<ListingMessage::Relist>(message.value)) {
                    ++pane.relists;
                    pane.order.push_back("relist");
                }
            });
        });
        ListingContext context;
        context.fs = fs;
        context.current_request = current;
        context.callback = std::move(callback);
        context.watch_id_slot = std::make_shared<Locked<std::optional<uint64_t>>>();
        context.request_id = request_id;
        return context;
    }
    PaneLog seen() const
    {
        return log->with_locked([](PaneLog const& pane) { return pane; });
    }
};

} // namespace vumo::test
