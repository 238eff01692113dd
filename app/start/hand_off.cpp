#include "app/start/hand_off.h"

#include "platform/log.h"

namespace vumo::app {
namespace {

HandOffWay no_answer()
{
    VUMO_LOG_WARN("vumo_app::resident_service", "resident process did not respond in time, running standalone");
    return HandOffWay::Standalone;
}

// The offer and, when nobody holds the pipe, its creation; at most two offers.
HandOffWay offer(InstanceRequest const& request, ResidentLink& link)
{
    switch (link.send(request)) {
    case HandOffResult::Delivered:
        return HandOffWay::Delivered;
    case HandOffResult::NoAnswer:
        return no_answer();
    case HandOffResult::NoResident:
        break;
    }
    if (link.create_first_instance())
        return HandOffWay::Resident;
    // Another start created the pipe in between: it is the resident copy now.
    switch (link.send(request)) {
    case HandOffResult::Delivered:
        return HandOffWay::Delivered;
    case HandOffResult::NoAnswer:
        return no_answer();
    case HandOffResult::NoResident:
        break;
    }
    return link.create_first_instance() ? HandOffWay::Resident : HandOffWay::Standalone;
}

} // namespace

HandOffWay hand_off(HandOffInput const& input, ResidentLink& link)
{
    if (input.background || input.embedding) {
        if (!link.create_first_instance())
            return input.embedding ? HandOffWay::ForwardingCopy : HandOffWay::EndedQuietly;
        if (input.elevation.elevated_guest) {
            link.close_first_instance();
            return HandOffWay::EndedQuietly;
        }
        return HandOffWay::Resident;
    }
    HandOffWay way = input.resident ? offer(input.request, link) : HandOffWay::Standalone;
    if (!input.elevation.elevated_guest || ends_start(way))
        return way;
    // An elevated guest never keeps the pipe.
    if (way == HandOffWay::Resident)
        link.close_first_instance();
    if (!input.elevation.relaunch_tried && link.relaunch_unelevated()) {
        link.flush_log();
        return HandOffWay::Relaunched;
    }
    return HandOffWay::Standalone;
}

InstanceRequest request_for_start(std::optional<std::string> const& search, InstanceOpen open)
{
    if (search)
        return SearchRequest { *search };
    return open;
}

} // namespace vumo::app
