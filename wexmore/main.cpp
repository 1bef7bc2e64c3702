// The C run-time start-up of Wexmore: the argument text is the command line
// behind the program's name, with the blanks after the name skipped. The
// launcher hands its one text over as argv words, joined here with blanks.
// The tool has no windows: its message boxes are the Qt driver's desktop,
// which opens the display only when a box is shown.
#include "wexmore/Wexmore.h"
#include "win32/driver/Driver.h"

#include <string>

int main(int argc, char** argv) {
    std::string arguments;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arguments += ' ';
        arguments += argv[i];
    }
    const size_t start = arguments.find_first_not_of(" \t");
    arguments.erase(0, start == std::string::npos ? arguments.size() : start);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDesktopDriver());
    return WinMain(nullptr, nullptr, arguments.data(), SW_SHOWNORMAL);
}
