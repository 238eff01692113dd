#pragma once

// A pipe handle as the frame functions of the daemon's protocol read and write it.

#include "indexd/protocol.h"

namespace vumo::indexd {

class PipeStream final : public ByteStream {
public:
    // The handle stays its owner's; it must outlive the stream.
    explicit PipeStream(void* pipe)
        : m_pipe(pipe)
    {
    }
    Result<size_t> read_some(std::span<char> buffer) override;
    Result<size_t> write_some(std::string_view bytes) override;

private:
    void* m_pipe;
};

} // namespace vumo::indexd
