#pragma once

// Starting a helper process of the program with pipes for its standard input and output and its
// standard error on the null device, such as the thumbnail and video hosts and the file picker.
// The child inherits these three handles and no other of ours; pipes are made and the child
// started under one process-wide lock, so that two children started at once never hold each
// other's pipe ends (a reader would then wait for the wrong child to end).

#include "platform/error.h"
#include "platform/handle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vumo {

struct PipedChild {
    UniqueKernelHandle process;
    UniqueKernelHandle thread;
    UniqueKernelHandle input; // our end of its standard input
    UniqueKernelHandle output; // our end of its standard output
    uint32_t id = 0;
};

// `command_line` is the whole command line, the program's quoted path first.
Result<PipedChild> start_piped_child(std::wstring const& program, std::wstring command_line, uint32_t creation_flags);

// Writes all the bytes to a pipe; fails when the reader is gone.
Result<void> write_to_pipe(void* pipe, std::string_view bytes);

} // namespace vumo
