// A program that is ending stays so until its process exits. A test that
// ends the program does that part in a process of its own, so that the
// cases after it in the same run of the test program start afresh:
// GoogleTest starts the test program again and runs the case up to the
// block there. The block's failures are printed by that process and fail
// the case.
#pragma once

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#define PELLUMO_IN_A_PROCESS_OF_ITS_OWN(...)                              \
    do {                                                                  \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                   \
        EXPECT_EXIT(                                                      \
            {                                                             \
                __VA_ARGS__;                                              \
                std::fflush(nullptr);                                     \
                ::_exit(::testing::Test::HasFailure() ? 1 : 0);           \
            },                                                            \
            ::testing::ExitedWithCode(0), "");                            \
    } while (0)
