#include "tests/support/TestWorld.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pellumo::testing {

TempFolder::TempFolder(const std::string& name) {
    std::string pattern = "/tmp/pellumo-" + name + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the tests");
    FPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

TestWorld::TestWorld(const std::string& name) : FFolder(name) {
    ::setenv("PELLUMO_DESKTOP", Desktop().c_str(), 1);
    ::setenv("PELLUMO_REGISTRY", (Folder() + "/registry.reg").c_str(), 1);
    ::setenv("PELLUMO_MESSAGEBOX_LOG", MessageBoxLog().c_str(), 1);
}

void TestWorld::MakeDesktop() const {
    fs::create_directories(Desktop());
    fs::permissions(Desktop(), fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace pellumo::testing
