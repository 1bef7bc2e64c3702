// Every process of the tests, the checks and the benchmarks runs in a world
// of its own, whatever its caller's environment says: it is made before any
// other static object of the program (so before anything reads the
// environment) and removed when the process ends. The programs' other
// settings are cleared, so that each test starts from their defaults and
// sets what it needs; only the mixer is the world's own session mixer.
// PELLUMO_TEST_WORLD names the world's folder; a copy of the program that a
// test starts as a helper (one holding a mutex, say) shares the world of the
// process that started it, and so do the helpers of that helper.
// pellumo_add_test links this file into every test.
#include "tests/support/TestWorld.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace pellumo::testing {
namespace {

bool StartedInAWorld() {
    const char* maker = std::getenv("PELLUMO_TEST_WORLD_MAKER");
    return maker && std::getenv("PELLUMO_TEST_WORLD") && std::to_string(::getppid()) == maker;
}

struct World {
    World() {
        if (StartedInAWorld()) {
            // Its own helpers share the world too (a benchmark's rounds
            // under pellumo-test-world).
            ::setenv("PELLUMO_TEST_WORLD_MAKER", std::to_string(::getpid()).c_str(), 1);
            return;
        }
        for (const char* name : {"PELLUMO_CARD", "PELLUMO_WINVER", "PELLUMO_TRAY", "PELLUMO_SPEECH", "PELLUMO_SPEECH_VOICES"})
            ::unsetenv(name);
        // The machine's master control is the user's; the world's volume and
        // mute live in its own session folder. A test of the ALSA mixer asks
        // for it by name.
        ::setenv("PELLUMO_MIXER", "session", 1);
        Made = std::make_unique<TestWorld>(program_invocation_short_name);
        ::setenv("PELLUMO_TEST_WORLD", Made->Folder().c_str(), 1);
        ::setenv("PELLUMO_TEST_WORLD_MAKER", std::to_string(::getpid()).c_str(), 1);
    }
    std::unique_ptr<TestWorld> Made;
};

__attribute__((init_priority(101))) World world;

}  // namespace
}  // namespace pellumo::testing
