#pragma once

// The recheck thread of a listed network folder ("recheck-" and the request number): each
// signal on its channel lists the folder once more, compares what it finds with what it knew,
// and sends the differences to the pane as Changes, like the watch hub does. Network folders
// need it because their change notices are not to be relied on.
//
// It ends when its request is no longer current, when every sender of its signals is gone (the
// listing service drops the sender to end it), or when the folder shows more than 10,000 items.

#include "core/model/entry.h"
#include "core/service/listing.h"
#include "platform/channel.h"

#include <memory>
#include <string>

namespace vumo::core {

inline constexpr size_t recheck_item_limit = 10'000;

// The body of the thread: `entries` are those of the listing just delivered.
void recheck_folder_thread(std::string path, ListingContext context, std::shared_ptr<EntryVector const> entries,
    bool show_hidden, Receiver<RecheckSignal> signals);

} // namespace vumo::core
