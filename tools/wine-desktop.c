/* Holds Wine's desktop for a whole test run. Wine closes its desktop process once no program has
   used it for a while, and the next program that opens a window starts it again: that desktop
   process then inherits the starting program's output, and a test runner reading that output
   waits for it long after the test has ended. Started by the harness with its output on /dev/null,
   this program keeps the one desktop in use until the harness stops Wine.

   wine-desktop READY_PATH: creates READY_PATH once the desktop is up, then serves its (hidden)
   window's messages until it is ended, so broadcasts from the tests are never held up by it. */
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2)
        return 2;
    HWND keeper = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"vumo test desktop keeper", WS_POPUP,
                                  0, 0, 1, 1, NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (!keeper || !GetDesktopWindow())
        return 1;
    HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(ready);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}
