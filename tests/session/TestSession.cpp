/*
 * Sets up and tears down the private world shared by all the session tests. It points PELLUMO_CARD
 * at a card folder inside it, and gives tests helpers to read a file and print a window handle.
 */
#include "TestSession.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sessiontest {
namespace {
// Set only by SetUp, so desktop() is meaningful only while the environment is up.
std::string root;
}

void PrivateWorld::SetUp() {
    FWorld = new pellumo::testing::TestWorld("session-test");
    root = FWorld->Folder();
    ::setenv("PELLUMO_CARD", (root + "/card").c_str(), 1);
}

void PrivateWorld::TearDown() {
    delete FWorld;
    FWorld = nullptr;
}

std::string PrivateWorld::desktop() { return root + "/desktop"; }

std::string readFile(const std::string& path) {
    // A missing file yields an empty string.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string hexHandle(uint32_t hwnd) {
    char text[16];
    // Zero-padded to eight hex digits, e.g. 0x00010002 stays "0x00010002"; 16 bytes hold those 10
    // characters and the terminator.
    std::snprintf(text, sizeof text, "0x%08x", hwnd);
    return text;
}

}  // namespace sessiontest
