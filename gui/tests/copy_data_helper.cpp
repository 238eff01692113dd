// A program that sends text to a window of another process with WM_COPYDATA, for the tests of the
// window's message hooks:
//
//     gui_copy_data_helper.exe HWND TAG TEXT
//
// HWND is the window's handle as a decimal number, TAG the number the message carries in dwData,
// TEXT is sent as UTF-16 without its terminating zero. It prints the window's answer and exits
// with it (0 when the window did not take the message), or with 255 when the arguments are wrong.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 255;
    auto const hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(argv[1], nullptr, 10)));
    if (!IsWindow(hwnd))
        return 255;
    std::wstring text = argv[3];
    COPYDATASTRUCT data {};
    data.dwData = static_cast<ULONG_PTR>(std::wcstoull(argv[2], nullptr, 10));
    data.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    data.lpData = text.data();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 20000, &answer))
        return 254;
    std::printf("answer %llu\n", static_cast<unsigned long long>(answer));
    return static_cast<int>(answer & 0xFF);
}
