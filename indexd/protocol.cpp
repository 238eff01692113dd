#include "indexd/protocol.h"

#include "core/internal/wtf8.h"
#include "platform/utf.h"

#include <fmt/core.h>

#include <cstring>
#include <type_traits>

namespace vumo::indexd {

namespace {

constexpr size_t listed_fixed_bytes = 23;
constexpr size_t change_min_bytes = 5;
constexpr size_t changes_fixed_bytes = 21; // tag, cursor, count
constexpr size_t listing_fixed_bytes = 5; // tag, count
constexpr size_t max_short_text = 0xFFFF;

// ERROR_HANDLE_EOF: the other end closed before a whole frame arrived.
constexpr uint32_t error_handle_eof = 38;

template<class T> void put(std::string& out, T value)
{
    static_assert(std::is_unsigned_v<T>);
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
}

void put_cursor(std::string& out, Cursor const& cursor)
{
    put(out, cursor.journal);
    put(out, static_cast<uint64_t>(cursor.usn));
}

// Cut where a character begins, so that a long text stays valid for the reader; a text that is
// not valid UTF-8 (a name with an unpaired surrogate) is sent with U+FFFD in its place, since the
// reader refuses the whole message otherwise.
void put_short_text(std::string& out, std::string_view text)
{
    std::string valid;
    if (!is_valid_utf8(text)) {
        valid = core::internal::lossy_text(text);
        text = valid;
    }
    size_t length = std::min(text.size(), max_short_text);
    if (length < text.size()) {
        while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    put(out, static_cast<uint16_t>(length));
    out.append(text.substr(0, length));
}

Result<std::string> finish_frame(std::string frame)
{
    size_t const payload = frame.size() - 4;
    if (payload > max_frame_payload)
        return Error::from_kind(ErrorKind::InvalidInput, frame_too_large_text);
    for (size_t i = 0; i < 4; ++i)
        frame[i] = static_cast<char>(static_cast<uint8_t>(payload >> (8 * i)));
    return frame;
}

std::string begin_frame(uint8_t tag)
{
    std::string frame(4, '\0');
    frame.push_back(static_cast<char>(tag));
    return frame;
}

std::optional<Cursor> take_cursor(PayloadReader& reader)
{
    auto const journal = reader.take_u64();
    auto const usn = reader.take_u64();
    if (!journal || !usn)
        return std::nullopt;
    return Cursor { *journal, static_cast<int64_t>(*usn) };
}

std::optional<std::string> take_short_text(PayloadReader& reader, size_t length)
{
    auto const bytes = reader.take_bytes(length);
    if (!bytes || !is_valid_utf8(*bytes))
        return std::nullopt;
    return std::string(*bytes);
}

std::optional<IndexdRequest> parse_request(std::string_view payload)
{
    PayloadReader reader(payload);
    auto const tag = reader.take_u8();
    if (!tag)
        return std::nullopt;
    std::optional<IndexdRequest> request;
    switch (*tag) {
    case 0:
        if (auto const version = reader.take_u32())
            request = request::Hello { *version };
        break;
    case 1:
        if (auto volume = decode_wide_string(reader))
            request = request::GetCursor { std::move(*volume) };
        break;
    case 2: {
        auto volume = decode_wide_string(reader);
        if (!volume)
            break;
        if (auto const cursor = take_cursor(reader))
            request = request::Follow { std::move(*volume), *cursor };
        break;
    }
    case 3: {
        auto volume = decode_wide_string(reader);
        if (!volume)
            break;
        bool low_priority = false;
        if (reader.remaining() > 0)
            low_priority = *reader.take_u8() != 0;
        request = request::List { std::move(*volume), low_priority };
        break;
    }
    default:
        break;
    }
    if (reader.remaining() != 0)
        return std::nullopt;
    return request;
}

std::optional<Listed> take_listed(PayloadReader& reader)
{
    if (reader.remaining() < listed_fixed_bytes)
        return std::nullopt;
    Listed listed;
    listed.parent = *reader.take_u32();
    listed.attributes = *reader.take_u32();
    listed.size = *reader.take_u64();
    listed.mtime = *reader.take_u32();
    listed.link = *reader.take_u8() != 0;
    auto name = take_short_text(reader, *reader.take_u16());
    if (!name)
        return std::nullopt;
    listed.name = std::move(*name);
    return listed;
}

std::optional<IndexdReply> parse_reply(std::string_view payload)
{
    PayloadReader reader(payload);
    auto const tag = reader.take_u8();
    if (!tag)
        return std::nullopt;
    std::optional<IndexdReply> reply;
    switch (*tag) {
    case 0:
        if (auto const version = reader.take_u32())
            reply = reply::Hello { *version };
        break;
    case 1: {
        auto const present = reader.take_u8();
        if (present == 0) {
            reply = reply::Cursor {};
        } else if (present == 1) {
            if (auto const cursor = take_cursor(reader))
                reply = reply::Cursor { *cursor };
        }
        break;
    }
    case 2: {
        auto const cursor = take_cursor(reader);
        auto const count = reader.take_u32();
        // A count that could not fit is refused before anything is allocated for it.
        if (!cursor || !count || *count > (payload.size() - changes_fixed_bytes) / change_min_bytes)
            break;
        reply::Changes changes { {}, *cursor };
        changes.changes.reserve(*count);
        for (uint32_t i = 0; i < *count; ++i) {
            auto const moved_in = reader.take_u8();
            if (!moved_in)
                return std::nullopt;
            auto path = decode_wide_string(reader);
            if (!path)
                return std::nullopt;
            changes.changes.push_back({ std::move(*path), *moved_in != 0 });
        }
        reply = std::move(changes);
        break;
    }
    case 3:
        reply = reply::CaughtUp {};
        break;
    case 4:
        reply = reply::Lost {};
        break;
    case 5:
        reply = reply::Ping {};
        break;
    case 6: {
        auto const count = reader.take_u32();
        if (!count || *count > (payload.size() - listing_fixed_bytes) / listed_fixed_bytes)
            break;
        reply::Listing listing;
        listing.records.reserve(*count);
        for (uint32_t i = 0; i < *count; ++i) {
            auto listed = take_listed(reader);
            if (!listed)
                return std::nullopt;
            listing.records.push_back(std::move(*listed));
        }
        reply = std::move(listing);
        break;
    }
    case 7:
        reply = reply::ListDone {};
        break;
    case 8: {
        auto const length = reader.take_u16();
        if (!length)
            break;
        if (auto text = take_short_text(reader, *length))
            reply = reply::ListFailed { std::move(*text) };
        break;
    }
    default:
        break;
    }
    if (reader.remaining() != 0)
        return std::nullopt;
    return reply;
}

std::string cursor_text(Cursor const& cursor)
{
    return fmt::format("Cursor {{ journal: {}, usn: {} }}", cursor.journal, cursor.usn);
}

std::string change_text(Change const& change)
{
    std::string out = "Change { path: ";
    append_debug_quoted(out, change.path);
    out += fmt::format(", moved_in: {} }}", change.moved_in);
    return out;
}

std::string listed_text(Listed const& listed)
{
    std::string out = fmt::format("Listed {{ parent: {}, name: ", listed.parent);
    append_debug_quoted(out, listed.name);
    out += fmt::format(", attributes: {}, size: {}, mtime: {}, link: {} }}", listed.attributes, listed.size,
        listed.mtime, listed.link);
    return out;
}

template<class T, class F> std::string list_text(std::vector<T> const& items, F item_text)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += item_text(items[i]);
    }
    out += "]";
    return out;
}

template<class T> std::optional<T> little_endian(std::optional<std::string_view> bytes)
{
    if (!bytes)
        return std::nullopt;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(static_cast<uint8_t>((*bytes)[i])) << (8 * i));
    return value;
}

template<class... F> struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

bool is_protocol_error(Error const& error)
{
    if (error.kind() == ErrorKind::Other)
        return error.context() == bad_request_text || error.context() == bad_reply_text
            || error.context() == frame_too_large_text;
    return false;
}

std::optional<uint8_t> PayloadReader::take_u8()
{
    auto const bytes = take_bytes(1);
    if (!bytes)
        return std::nullopt;
    return static_cast<uint8_t>((*bytes)[0]);
}

std::optional<uint16_t> PayloadReader::take_u16() { return little_endian<uint16_t>(take_bytes(2)); }

std::optional<uint32_t> PayloadReader::take_u32() { return little_endian<uint32_t>(take_bytes(4)); }

std::optional<uint64_t> PayloadReader::take_u64() { return little_endian<uint64_t>(take_bytes(8)); }

std::optional<std::string_view> PayloadReader::take_bytes(size_t count)
{
    if (count > m_rest.size())
        return std::nullopt;
    auto const bytes = m_rest.substr(0, count);
    m_rest.remove_prefix(count);
    return bytes;
}

void encode_wide_string(std::string& out, std::string_view text)
{
    std::wstring const units = to_wide_nul(text);
    put(out, static_cast<uint32_t>(units.size()));
    for (wchar_t const unit : units)
        put(out, static_cast<uint16_t>(unit));
}

std::optional<std::string> decode_wide_string(PayloadReader& reader)
{
    auto const count = reader.take_u32();
    if (!count || *count > reader.remaining() / 2)
        return std::nullopt;
    auto const bytes = *reader.take_bytes(size_t { *count } * 2);
    std::wstring units(*count, L'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i]
            = static_cast<wchar_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return to_wtf8(units);
}

Result<std::string> encode_request_frame(IndexdRequest const& request)
{
    std::string frame = begin_frame(static_cast<uint8_t>(request.index()));
    std::visit(Overloaded {
                   [&](request::Hello const& hello) { put(frame, hello.version); },
                   [&](request::GetCursor const& get) { encode_wide_string(frame, get.volume); },
                   [&](request::Follow const& follow) {
                       encode_wide_string(frame, follow.volume);
                       put_cursor(frame, follow.cursor);
                   },
                   [&](request::List const& list) {
                       encode_wide_string(frame, list.volume);
                       if (list.low_priority)
                           put(frame, uint8_t { 1 });
                   },
               },
        request);
    return finish_frame(std::move(frame));
}

Result<std::string> encode_reply_frame(IndexdReply const& reply)
{
    std::string frame = begin_frame(static_cast<uint8_t>(reply.index()));
    std::visit(Overloaded {
                   [&](reply::Hello const& hello) { put(frame, hello.version); },
                   [&](reply::Cursor const& cursor) {
                       put(frame, uint8_t { cursor.cursor.has_value() });
                       if (cursor.cursor)
                           put_cursor(frame, *cursor.cursor);
                   },
                   [&](reply::Changes const& changes) {
                       put_cursor(frame, changes.cursor);
                       put(frame, static_cast<uint32_t>(changes.changes.size()));
                       for (Change const& change : changes.changes) {
                           put(frame, uint8_t { change.moved_in });
                           encode_wide_string(frame, change.path);
                       }
                   },
                   [&](reply::Listing const& listing) {
                       put(frame, static_cast<uint32_t>(listing.records.size()));
                       for (Listed const& listed : listing.records) {
                           put(frame, listed.parent);
                           put(frame, listed.attributes);
                           put(frame, listed.size);
                           put(frame, listed.mtime);
                           put(frame, uint8_t { listed.link });
                           put_short_text(frame, listed.name);
                       }
                   },
                   [&](reply::ListFailed const& failed) { put_short_text(frame, failed.text); },
                   [](auto const&) {},
               },
        reply);
    return finish_frame(std::move(frame));
}

Result<IndexdRequest> decode_request(std::string_view payload)
{
    auto request = parse_request(payload);
    if (!request)
        return Error::from_kind(ErrorKind::Other, bad_request_text);
    return std::move(*request);
}

Result<IndexdReply> decode_reply(std::string_view payload)
{
    auto reply = parse_reply(payload);
    if (!reply)
        return Error::from_kind(ErrorKind::Other, bad_reply_text);
    return std::move(*reply);
}

std::string reply_text(IndexdReply const& reply)
{
    return std::visit(
        Overloaded {
            [](reply::Hello const& hello) { return fmt::format("Hello {{ version: {} }}", hello.version); },
            [](reply::Cursor const& cursor) {
                return cursor.cursor ? "Cursor(Some(" + cursor_text(*cursor.cursor) + "))"
                                     : std::string("Cursor(None)");
            },
            [](reply::Changes const& changes) {
                return "Changes { changes: " + list_text(changes.changes, change_text)
                    + ", cursor: " + cursor_text(changes.cursor) + " }";
            },
            [](reply::CaughtUp const&) { return std::string("CaughtUp"); },
            [](reply::Lost const&) { return std::string("Lost"); },
            [](reply::Ping const&) { return std::string("Ping"); },
            [](reply::Listing const& listing) { return "Listing(" + list_text(listing.records, listed_text) + ")"; },
            [](reply::ListDone const&) { return std::string("ListDone"); },
            [](reply::ListFailed const& failed) {
                std::string out = "ListFailed(";
                append_debug_quoted(out, failed.text);
                return out + ")";
            },
        },
        reply);
}

Result<void> write_frame(ByteStream& stream, std::string_view frame)
{
    while (!frame.empty()) {
        size_t const written = VUMO_TRY(stream.write_some(frame));
        if (written == 0)
            return Error::from_kind(ErrorKind::Other, write_zero_text);
        frame.remove_prefix(std::min(written, frame.size()));
    }
    return {};
}

namespace {

Result<void> read_exact(ByteStream& stream, std::span<char> buffer)
{
    while (!buffer.empty()) {
        size_t const read = VUMO_TRY(stream.read_some(buffer));
        if (read == 0)
            return Error::from_win32(error_handle_eof, "read index frame");
        buffer = buffer.subspan(std::min(read, buffer.size()));
    }
    return {};
}

} // namespace

Result<std::string> read_frame(ByteStream& stream)
{
    char prefix[4];
    VUMO_TRY(read_exact(stream, prefix));
    size_t length = 0;
    for (size_t i = 0; i < 4; ++i)
        length |= size_t { static_cast<uint8_t>(prefix[i]) } << (8 * i);
    if (length > max_frame_payload)
        return Error::from_kind(ErrorKind::Other, frame_too_large_text);
    std::string payload(length, '\0');
    VUMO_TRY(read_exact(stream, payload));
    return payload;
}

Result<void> write_index_frame(ByteStream& stream, IndexdRequest const& request)
{
    std::string const frame = VUMO_TRY(encode_request_frame(request));
    return write_frame(stream, frame);
}

Result<void> write_index_reply(ByteStream& stream, IndexdReply const& reply)
{
    std::string const frame = VUMO_TRY(encode_reply_frame(reply));
    return write_frame(stream, frame);
}

Result<IndexdRequest> read_index_request(ByteStream& stream)
{
    std::string const payload = VUMO_TRY(read_frame(stream));
    return decode_request(payload);
}

Result<IndexdReply> read_index_reply(ByteStream& stream)
{
    std::string const payload = VUMO_TRY(read_frame(stream));
    return decode_reply(payload);
}

} // namespace vumo::indexd
