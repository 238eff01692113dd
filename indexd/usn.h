#pragma once

// Reading a volume's change journal: what one read returns, parsed from its bytes. The parser
// needs no Windows header; the follower's loop is in usn_follow.cpp (see usn_source.h) and the
// volume's reads in usn_win32.cpp.

#include "indexd/diag.h"
#include "indexd/protocol.h"
#include "indexd/server.h"
#include "indexd/visibility.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vumo::indexd {

// A file's id on its volume: 128 bits; a 64-bit reference has 0 in the high half.
struct FileId {
    uint64_t low = 0;
    uint64_t high = 0;
    friend bool operator==(FileId const&, FileId const&) = default;
};

struct FileIdHash {
    size_t operator()(FileId const& id) const
    {
        return std::hash<uint64_t> {}(id.low ^ (id.high * 0x9E3779B97F4A7C15ull));
    }
};

// One journal record, as far as following needs it.
struct JournalRecord {
    std::string name; // WTF-8
    FileId file;
    FileId parent;
    int64_t usn = 0;
    uint32_t reason = 0;
    uint32_t attributes = 0;
    friend bool operator==(JournalRecord const&, JournalRecord const&) = default;
};

struct JournalRead {
    int64_t next = 0; // where the next read starts
    std::vector<JournalRecord> records;
};

inline constexpr size_t journal_read_bytes = 65'536;

// The bytes one journal read returned. None when fewer than 8 came back: the journal is gone.
// Records that break the layout end the parse, or are skipped when only their own fields are
// wrong (another version, a name outside the record).
std::optional<JournalRead> parse_journal_batch(std::span<std::byte const> bytes);

// Streams the volume's journal changes from `cursor` to the client until the client leaves, the
// journal can no longer be followed (the client hears `Lost`), or the server stops. The client's
// thread; its stream is the client's pipe.
Result<void> follow_usn_journal(
    IndexdServer& server, ByteStream& writer, std::string const& volume, Cursor cursor, ClientScope const& scope);

// The journal reader of the `probe` command: the same reads and paths as a follower's, with
// nothing hidden; a failed read is "Lost" or "Io(...)".
std::unique_ptr<ProbeJournal> open_probe_journal(std::string_view volume, JournalData const& journal);

} // namespace vumo::indexd
