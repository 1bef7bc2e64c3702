/*
 * Runs the binary's tests inside one private world, set up before any test.
 */
#include "TestSession.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new sessiontest::PrivateWorld);
    return RUN_ALL_TESTS();
}
