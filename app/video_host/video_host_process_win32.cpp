#include "app/host_pipes.h"
#include "app/video_host/video_host_process.h"
#include "platform/system_dll.h"

#include <windows.h>

#include <mmsystem.h>

namespace vumo::app {

void run_video_host()
{
    // Frames are looked for every 4 ms while playing: the system timer must be that fine. Bound
    // here, so that the application itself does not load winmm.dll at its start.
    if (auto const fine_timer = system_function<decltype(timeBeginPeriod)>("winmm.dll", "timeBeginPeriod"))
        fine_timer(1);
    serve_video_commands(standard_input_lines(), write_standard_output_line, open_video_player);
}

} // namespace vumo::app
