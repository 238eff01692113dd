#include "indexd/changes.h"
#include "indexd/cli.h"
#include "indexd/usn_source.h"
#include "platform/log.h"

#include <algorithm>

namespace vumo::indexd {

namespace {

constexpr std::string_view server_target = "vumo_indexd::server";
constexpr std::string_view usn_target = "vumo_indexd::usn";
constexpr uint32_t error_busy = 170;
constexpr std::chrono::milliseconds longest_wait { 4'294'967'294 };

// Until the keep-alive is due, but never so short that an idle follower spins.
std::chrono::milliseconds wait_timeout(std::chrono::steady_clock::duration since_last_sent)
{
    auto const rest = std::chrono::steady_clock::duration(journal_keep_alive) - since_last_sent;
    if (rest <= shortest_journal_wait)
        return shortest_journal_wait;
    return std::min(std::chrono::duration_cast<std::chrono::milliseconds>(rest), longest_wait);
}

// Waiting reads let an idle follower sleep in the system until the journal grows, instead of
// polling. They are given up for polling when they cannot be made, keep failing, or keep waking
// without anything for the next plain read.
class WaitingReads {
public:
    WaitingReads(JournalSource& source, FollowEnvironment const& environment, std::string_view volume)
        : m_source(source)
        , m_environment(environment)
        , m_volume(volume)
    {
        if (!environment.stop_event)
            return;
        if (auto const opened = source.open_waiting_reads(); !opened) {
            VUMO_LOG_INFO(server_target, "{}: no waiting reads, polling: {}", volume,
                windows_error_text(opened.error().win32_code()));
            return;
        }
        m_in_use = true;
    }

    bool in_use() const { return m_in_use; }
    void new_records() { m_misfires = 0; }

    void wait(uint64_t journal, int64_t current, std::chrono::steady_clock::time_point last_sent)
    {
        auto const timeout = wait_timeout(m_environment.now() - last_sent);
        WaitResult result { WaitOutcome::Failed, error_busy };
        if (!m_cancel_failed)
            result = m_source.wait_for_records(journal, current, timeout);
        switch (result.outcome) {
        case WaitOutcome::Quiet:
            m_misfires = 0;
            return;
        case WaitOutcome::Data:
            if (++m_misfires > tolerated_wait_misfires) {
                VUMO_LOG_INFO(server_target, "{}: waiting reads return early, polling", m_volume);
                give_up();
            }
            return;
        case WaitOutcome::Stuck:
            VUMO_LOG_WARN(usn_target, "could not cancel a waiting journal read, leaving it running: {}",
                windows_error_text(result.error));
            m_cancel_failed = true;
            break;
        case WaitOutcome::Failed:
            break;
        }
        m_environment.sleep(journal_poll_interval);
        if (++m_misfires > tolerated_wait_misfires) {
            VUMO_LOG_INFO(server_target, "{}: waiting reads keep failing, polling: {}", m_volume,
                windows_error_text(result.error));
            give_up();
        }
    }

private:
    void give_up()
    {
        m_source.close_waiting_reads();
        m_in_use = false;
    }

    JournalSource& m_source;
    FollowEnvironment const& m_environment;
    std::string_view m_volume;
    bool m_in_use = false;
    bool m_cancel_failed = false;
    int m_misfires = 0;
};

bool follows(JournalInfo const& journal, Cursor cursor)
{
    if (journal.versions && (journal.versions->max_major < 2 || journal.versions->min_major > 3))
        return false;
    return cursor.journal == journal.journal_id && cursor.usn >= journal.first_usn && cursor.usn <= journal.next_usn;
}

} // namespace

Result<void> follow_journal(JournalSource& source, FollowEnvironment const& environment, ByteStream& writer,
    std::string_view volume, Cursor cursor, ClientScope const& scope)
{
    auto const lost = [&] { return write_index_reply(writer, reply::Lost {}); };
    auto const journal = source.query();
    if (!journal || !follows(*journal, cursor))
        return lost();

    auto last_sent = environment.now();
    ParentPathCache cache;
    ResolveFileId const resolve = [&source](FileId const& id) { return source.resolve_file_id(id); };
    int64_t current = cursor.usn;
    bool caught_up_sent = false;
    WaitingReads waiting(source, environment, volume);

    for (;;) {
        if (environment.stopping())
            return {};
        auto outcome = source.read(cursor.journal, current);
        if (std::holds_alternative<JournalGone>(outcome))
            return lost();
        if (auto const* fault = std::get_if<JournalFault>(&outcome)) {
            VUMO_TRY(lost());
            return Error::from_win32(fault->code, "read the change journal");
        }
        auto& batch = std::get<JournalRead>(outcome);
        // A read that moved on counts even when none of its records could be used: staying behind
        // it would read the same bytes for ever and never reach what follows.
        if (batch.next > current) {
            auto changes = changes_from_records(batch.records, cache, resolve, scope);
            if (!changes.empty()) {
                VUMO_TRY(write_index_reply(
                    writer, reply::Changes { std::move(changes), Cursor { cursor.journal, batch.next } }));
                last_sent = environment.now();
            }
            current = batch.next;
            waiting.new_records();
            continue;
        }
        if (!caught_up_sent) {
            VUMO_TRY(write_index_reply(writer, reply::CaughtUp {}));
            last_sent = environment.now();
        } else if (environment.now() - last_sent >= journal_keep_alive) {
            VUMO_TRY(write_index_reply(writer, reply::Ping {}));
            last_sent = environment.now();
        }
        if (waiting.in_use())
            waiting.wait(cursor.journal, current, last_sent);
        else
            environment.sleep(journal_poll_interval);
        caught_up_sent = true;
    }
}

} // namespace vumo::indexd
