// pellumo-library-trial PATH [ENTRY]: loads the library at PATH, calls its
// export ENTRY and unloads it; status 0 when that went well. Programs start
// it before they load a library that could take them down with it.
#include "LibraryTrial.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) return 64;
    pellumo::win32::TryLibrary(argv[1], argc == 3 ? argv[2] : nullptr);
}
