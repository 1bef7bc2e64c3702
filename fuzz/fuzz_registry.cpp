// Fuzz target: any bytes as the registry file. A file that parses must take
// a write and read back what was written; one that does not must be moved
// aside, never crash or be overwritten.
#include "win32/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace hive = pellumo::win32::registry;

namespace {

std::string folder() {
    static std::string path = [] {
        char pattern[] = "/tmp/pellumo-fuzz-registry-XXXXXX";
        std::string made = mkdtemp(pattern);
        setenv("PELLUMO_REGISTRY", (made + "/registry.reg").c_str(), 1);
        setenv("HOME", made.c_str(), 1);
        setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        return made;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = folder() + "/registry.reg";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    try {
        hive::KeyExists("A");
    } catch (const hive::DamagedFile& e) {
        if (!e.movedTo().empty()) unlink(e.movedTo().c_str());
        return 0;
    }
    const hive::Value value{hive::ValueType::String, std::string(reinterpret_cast<const char*>(data), size), 0};
    if (!hive::CreateKey("A\\B") || !hive::SetValue("A\\B", "x\"\\", value)) std::abort();
    const auto back = hive::QueryValue("a\\b", "X\"\\");
    if (!back || back->type != hive::ValueType::String || back->text != value.text) std::abort();
    return 0;
}
