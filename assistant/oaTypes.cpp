/*
 * Draws uniform random numbers from a per-thread minimal-standard generator, seeded by mixing the
 * clock with the thread id's hash.
 */
#include "oaTypes.h"

#include <chrono>
#include <random>
#include <thread>

unsigned Random(unsigned Range) {
    thread_local std::minstd_rand Generator(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>()(std::this_thread::get_id())));
    if (Range == 0) return 0;
    return std::uniform_int_distribution<unsigned>(0, Range - 1)(Generator);
}
