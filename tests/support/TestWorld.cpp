/*
 * Makes a unique folder under /tmp with mkdtemp and removes it at the end, but only in the process
 * that made it. TestWorld owns such a folder, makes home, config and runtime folders inside it and
 * points environment variables at them through Set. Set records each earlier value, so the
 * destructor can restore it.
 */
#include "tests/support/TestWorld.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace pellumo::testing {

TempFolder::TempFolder(const std::string& name) : FOwner(::getpid()) {
    std::string pattern = "/tmp/pellumo-" + name + "-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the tests");
    FPath = pattern;
}

TempFolder::~TempFolder() {
    // A forked child holding a copy must not delete its parent's folder.
    if (::getpid() != FOwner) return;
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
}

TestWorld::TestWorld(const std::string& name) : FFolder(name) {
    for (const char* folder : {"/home", "/config", "/runtime"}) fs::create_directory(Folder() + folder);
    // Replacing the permissions with owner_all makes the folder 0700.
    fs::permissions(Folder() + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
    Set("PELLUMO_DESKTOP", Desktop());
    Set("PELLUMO_REGISTRY", Folder() + "/registry.reg");
    Set("PELLUMO_MESSAGEBOX_LOG", MessageBoxLog());
    Set("HOME", Folder() + "/home");
    Set("XDG_CONFIG_HOME", Folder() + "/config");
    Set("XDG_RUNTIME_DIR", Folder() + "/runtime");
}

TestWorld::~TestWorld() {
    for (const auto& [name, value] : FBefore) {
        // A variable that was unset before is unset again.
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
}

void TestWorld::Set(const char* name, const std::string& value) {
    const char* before = std::getenv(name);
    // An unset variable is recorded as nullopt.
    FBefore.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
}

void TestWorld::MakeDesktop() const {
    fs::create_directories(Desktop());
    fs::permissions(Desktop(), fs::perms::owner_all, fs::perm_options::replace);
}

}  // namespace pellumo::testing
