// The Windows tests' driver (see CMakeLists.txt). Exit status 0 when the
// command did what it was asked, 1 when it could not (the reason on standard
// error), 64 for a command it does not know.
#include "Commands.h"
#include "Utf8.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace {

// The command line in UTF-16: captions hold accented letters.
std::vector<std::wstring> Arguments()
{
    int count = 0;
    LPWSTR* parsed = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(parsed, parsed + count);
    LocalFree(parsed);
    return arguments;
}

} // namespace

int main()
{
    // The program declares itself aware of the screen's pixels per inch; the
    // driver must see the same pixels, not a scaled view of them.
    SetProcessDPIAware();
    const std::map<std::wstring, void (*)(const std::vector<std::wstring>&)> commands{
        {L"show", ShowWindow}, {L"press", PressButton}, {L"close", CloseWindow},
        {L"run", RunProgram},   {L"scaled", PrintScaledDesign}, {L"titlebar", MeasureTitleBar}};
    const std::vector<std::wstring> arguments = Arguments();
    if (arguments.size() < 2 || !commands.contains(arguments[1])) {
        std::fputs("usage: WindowsDriver show|press|close|run|scaled|titlebar ARGUMENTS...\n", stderr);
        return 64;
    }
    try {
        commands.at(arguments[1])({arguments.begin() + 2, arguments.end()});
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "WindowsDriver: %s\n", failure.what());
        return 1;
    }
}
