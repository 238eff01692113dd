// Runs the daemon's command line: `indexd_host.exe --indexd <command> ...`.

#include "indexd/cli.h"
#include "platform/utf.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

int main()
{
    int count = 0;
    wchar_t** const words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(vumo::to_wtf8(words[i]));
    LocalFree(words);
    if (arguments.empty() || arguments.front() != vumo::indexd::role_option)
        return 2;
    arguments.erase(arguments.begin());
    return vumo::indexd::indexd_main(arguments);
}
