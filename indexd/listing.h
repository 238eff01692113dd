#pragma once

// Listing a whole volume for one client from its master file table: the parsed tables are
// walked folder by folder, breadth first from the root, every item the client may see becomes a
// `Listed` record, and the records go out in `Listing` batches ending with `ListDone` (or
// `ListFailed` when the table cannot be read). One listing runs at a time for all clients.
// Runs on the client's "indexd-client" thread.

#include "indexd/protocol.h"
#include "indexd/server.h"
#include "indexd/visibility.h"
#include "indexd/volume.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

namespace vumo::indexd {

inline constexpr uint32_t mft_root_record = 5;
// Records below this are the file system's own files; they are never listed.
inline constexpr uint32_t first_user_record = 24;
inline constexpr size_t listing_batch_records = 50000;
inline constexpr size_t listing_batch_bytes = 8 * 1024 * 1024;

// Walks the tables as a client's listing does, handing each record to `emit` in order; `emit`
// answers false to end the walk there. Sorts `listing.names` by parent. False when ended early.
// Which folders are entered: real folders (not links) that a walk of the disk would enter, and
// only when the client may see what lies inside them.
bool walk_volume_listing(
    MftListing& listing, std::string_view volume, ClientScope const& scope, std::function<bool(Listed&&)> const& emit);

using MftOpener = std::function<Result<MftListing, MftError>(
    std::string_view volume, bool low_priority, StopProbe const& should_stop)>;

// Answers one `List` request: waits for the server's listing lock, reads the table through
// `open` (asking `should_stop` between chunks), then streams the records. The error of a failed
// send; success also when the server began stopping mid-way (nothing more is sent then).
Result<void> list_volume_for_client(IndexdServer& server, ByteStream& writer, std::string_view volume,
    bool low_priority, ClientScope const& scope, StopProbe const& should_stop, MftOpener const& open = open_mft_volume);

// The probe a client's listing hands to the table reader: stop when the server is stopping or,
// looked at no more than every 100 ms (the first time 100 ms after this call), when the client's
// end of `pipe` is gone.
StopProbe client_alive_probe(IndexdServer const& server, void* pipe);

} // namespace vumo::indexd
