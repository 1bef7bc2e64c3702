// Records the radio into the file named on the command line until it is
// killed (or for the seconds given second), as the radio does. SIGINT ends
// it as a forced end ends the radio: the file's header is finished first.
#include "FmGraph.h"
#include "win32/window.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

void ForcedEnd(int sig) {
    pellumo::win32::RunForcedEndHandlers();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dshow_recorder FILE [SECONDS]\n");
        return 2;
    }
    std::signal(SIGINT, ForcedEnd);
    fmtest::FmGraph fm;
    ULONG first = 0, second = 0;
    if (!fm.Bind() || FAILED(fm.Render()) || FAILED(fm.Tune(99900000, first, second)) ||
        FAILED(fm.PrepareRecording(argv[1])) || !fm.graph.Play()) {
        std::fprintf(stderr, "dshow_recorder: cannot record\n");
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3600;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // records for a while: the time is the point
    return fm.graph.Stop() ? 0 : 1;
}
