// The daemon pipe's frames through a real pipe: a frame written at one end is read whole at the
// other, and a closed writer is an I/O error, not a protocol error.

#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "platform/handle.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::indexd {
namespace {

TEST(IndexProtocol, PipeStreamCarriesFramesAndReportsABrokenPipe)
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0)) << GetLastError();
    UniqueFile reader(read_end);
    UniqueFile writer(write_end);
    PipeStream out(writer.get());
    PipeStream in(reader.get());
    ASSERT_TRUE(write_index_reply(out, reply::Changes { { { "C:\\x", false } }, { 1, 2 } }));
    auto const reply = read_index_reply(in);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, IndexdReply(reply::Changes { { { "C:\\x", false } }, { 1, 2 } }));

    writer.reset();
    auto const after_close = read_index_reply(in);
    ASSERT_FALSE(after_close);
    EXPECT_FALSE(is_protocol_error(after_close.error()));
    EXPECT_EQ(after_close.error().win32_code(), static_cast<uint32_t>(ERROR_BROKEN_PIPE));
}

} // namespace
} // namespace vumo::indexd
