#pragma once

// How an interactive start meets the resident copy: it offers its request and ends when the
// resident copy takes it, or it becomes the resident copy by creating the pipe's first instance,
// or it runs on its own. The decision is pure logic over a ResidentLink, which does the pipe work
// (the real one in start_gui_win32.cpp, fakes in the tests).

#include "app/start/instance_message.h"

#include <cstdint>

namespace vumo::app {

class ResidentLink {
public:
    virtual ~ResidentLink() = default;
    virtual HandOffResult send(InstanceRequest const& request) = 0;
    // Creates the pipe's first instance and keeps it; false when another copy holds the name.
    virtual bool create_first_instance() = 0;
    // Closes a created first instance and releases the name.
    virtual void close_first_instance() = 0;
    // Starts a standard (not elevated) copy of this start; true when one was started.
    virtual bool relaunch_unelevated() = 0;
    // Writes out the log before this process ends and leaves the work to another.
    virtual void flush_log() = 0;
};

// What the elevation check found for this start.
struct ElevationStanding {
    // An elevated copy under an unelevated desktop shell: it may deliver a request but must not
    // become the resident copy.
    bool elevated_guest = false;
    // A relaunch without elevation was tried already in this start.
    bool relaunch_tried = false;
};

struct HandOffInput {
    bool background = false;
    bool embedding = false;
    bool resident = true; // false with --no-resident
    InstanceRequest request; // what is offered
    ElevationStanding elevation;
};

enum class HandOffWay : uint8_t {
    Resident, // this process holds the pipe's first instance
    Standalone, // no pipe: the start goes on alone
    Delivered, // the resident copy took the request: the start ends
    Relaunched, // a standard copy carries on: the start ends
    ForwardingCopy, // started by COM while another copy holds the pipe
    EndedQuietly, // an elevated background copy, or a background start with another copy: ends
};

// Whether the start ends here.
constexpr bool ends_start(HandOffWay way)
{
    return way == HandOffWay::Delivered || way == HandOffWay::Relaunched || way == HandOffWay::EndedQuietly;
}

HandOffWay hand_off(HandOffInput const& input, ResidentLink& link);

// The request a start offers: a search when it has a search text, else the location to open.
InstanceRequest request_for_start(std::optional<std::string> const& search, InstanceOpen open);

} // namespace vumo::app
