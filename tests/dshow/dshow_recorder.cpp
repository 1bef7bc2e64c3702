// Records the radio into the file named on the command line until it is
// killed (or for the seconds given second), as the radio does.
#include "FmGraph.h"

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dshow_recorder FILE [SECONDS]\n");
        return 2;
    }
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
