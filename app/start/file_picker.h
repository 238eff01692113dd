#pragma once

// The program's file picker: the Windows Open dialog for one existing file, shown by a second
// copy of the executable started in its --pick-file role, so that the dialog and the shell
// extensions it loads never run inside the application. The asking side writes one request line
// (compact JSON, then a line feed) to the child's standard input and reads one reply line from
// its standard output.
//
// This file holds the requests and the two lines' reading and writing (free of the platform);
// file_picker_win32.cpp holds both processes' sides. pick_file blocks while the dialog is open:
// callers run it on a thread of their own ("pick-file"), never on the UI thread.

#include "core/json/reader.h"
#include "platform/error.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vumo::app {

// The file dialog's request.
struct PickRequest {
    void* owner = nullptr; // the native window, when the window is a Win32 one
    std::string title;
    std::string filter_name;
    std::string patterns; // "*.png;*.jpg": handed to the dialog unchanged
    std::optional<std::string> folder; // where the dialog opens; else wherever it opens by itself
};

// A picker's answer: the chosen path, none when the user cancelled, or the failure.
using PickResult = Result<std::optional<std::string>>;
using FilePicker = std::function<PickResult(PickRequest const&)>;

// The request line as the child reads it: the owner as a signed 64-bit handle value.
struct PickerRequest {
    std::optional<int64_t> owner;
    std::string title;
    std::string filter_name;
    std::string patterns;
    std::optional<std::string> folder;
    friend bool operator==(PickerRequest const&, PickerRequest const&) = default;
};

// The reply: the chosen path (none: cancelled), or why the dialog failed.
struct PickerReply {
    struct Failed {
        std::string message;
        friend bool operator==(Failed const&, Failed const&) = default;
    };
    std::variant<std::optional<std::string>, Failed> result;
    friend bool operator==(PickerReply const&, PickerReply const&) = default;
};

// The lines without their line feed. A request whose texts are not valid UTF-8 cannot be
// written: an InvalidInput error. A reply path that is not valid UTF-8: none (the child then
// writes nothing, and the asking side reports that it ended without answering).
Result<std::string> write_picker_request(PickerRequest const& request);
std::optional<std::string> write_picker_reply(PickerReply const& reply);

// Members in any order, unknown ones skipped, a repeated one refused; white space around the
// document allowed and nothing else after it.
core::json::ReadResult<PickerRequest> read_picker_request(std::string_view text);
core::json::ReadResult<PickerReply> read_picker_reply(std::string_view text);

// The reply's first line: the bytes up to the first line feed (or all of them).
std::string_view first_line(std::string_view bytes);

// What the asking side makes of the child's output: the path or none, or the failure. `output`
// is what came on the child's standard output (only its first line counts).
PickResult picker_outcome(std::string_view output);

// What the child answers to the bytes it read on its standard input; `show` shows the dialog for
// a request that reads well.
PickerReply answer_picker_request(std::string_view input, std::function<PickerReply(PickerRequest const&)> const& show);

// The dialog in a child process of the running executable: the chosen path, none when the user
// cancelled, or the failure (the child could not be started or ended without answering, or its
// dialog failed). The owner window is enabled again afterwards if it was left disabled.
PickResult pick_file(PickRequest const& request);
// The same through another program given its path, for tests.
PickResult pick_file_through(std::string const& program, PickRequest const& request);

// The --pick-file process: reads the request from standard input, shows the dialog, writes the
// reply to standard output. Its exit code is 0 whatever the reply.
int run_file_picker();

} // namespace vumo::app
