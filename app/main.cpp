// vumo.exe. The command line picks the process's role (app/start/app_main.h); every start that is
// not a one-shot role goes to the interactive start (app/start/start_gui.h).

#include "app/start/app_main.h"
#include "app/start/start_gui.h"

#include <windows.h>

#include <string>
#include <vector>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The arguments exactly as Windows split them: a path that is not valid Unicode stays intact.
    std::vector<std::wstring> args;
    for (int i = 1; i < __argc; ++i)
        args.emplace_back(__wargv[i]);
    return vumo::app::app_main(args, vumo::app::start_gui);
}
