// Fuzz target: any bytes as the registry file. A file that does not parse
// must be moved aside, never crash or be overwritten. A file that parses
// must come back with the same keys and values when written as it was read
// (every entry's text kept) and when written afresh by the writer; and a
// value set through the hive must be in the file it writes, beside every
// other value unchanged.
#include "win32/registry.h"
#include "win32/registryfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hive = pellumo::win32::registry;

namespace {

using Contents = std::map<std::string, std::map<std::string, hive::Value>>;

// The registry file of the process's private world (tests/support), which
// goes with everything the hive moved aside when the fuzzer ends.
const std::string& registryFile() {
    static const std::string file = std::getenv("PELLUMO_REGISTRY");
    return file;
}

// Each input's file gets a later time than the one before, so that the hive
// never takes it for the file it read last (same inode and size).
void writeFile(const std::string& file, const std::string& bytes) {
    static time_t second = 1000000000;
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    const timespec times[2] = {{++second, 0}, {second, 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void check(bool condition) {
    if (!condition) std::abort();
}

Contents contentsOf(const std::string& bytes) { return hive::Contents(*hive::ParseFile(bytes)); }

// The same keys and values written by the writer alone, in the file's form.
std::string writtenAfresh(const hive::Hive& read, const Contents& contents) {
    hive::Hive fresh;
    fresh.encoding = read.encoding;
    fresh.regedit4 = read.regedit4;
    fresh.header = read.header;
    fresh.crlf = read.crlf;
    for (const auto& [name, values] : contents) {
        const size_t slash = name.find('\\');
        hive::Key& key = fresh.Add(name.substr(0, slash), name.substr(slash + 1));
        for (const auto& [valueName, value] : values) fresh.Set(key, valueName, value);
    }
    return hive::FormatFile(fresh);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = registryFile();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFile(file, bytes);
    std::unique_ptr<hive::Hive> read;
    try {
        read = hive::ParseFile(bytes);
    } catch (const hive::ParseError&) {
        try {
            hive::KeyExists("A");
        } catch (const hive::DamagedFile& e) {
            check(!e.movedTo().empty() && readFile(e.movedTo()) == bytes);
            unlink(e.movedTo().c_str());
            return 0;
        }
        std::abort();
    }
    const Contents contents = hive::Contents(*read);

    // As it was read, and again: the same values, the same bytes.
    const std::string kept = hive::FormatFile(*read);
    check(contentsOf(kept) == contents);
    check(hive::FormatFile(*hive::ParseFile(kept)) == kept);
    check(contentsOf(writtenAfresh(*read, contents)) == contents);

    // One value set through the hive, beside the others.
    hive::Value value;
    value.text = bytes;
    if (!hive::CreateKey("A\\B") || !hive::SetValue("A\\B", "x\"\\", value)) std::abort();
    Contents after = contentsOf(readFile(file));
    const std::string key = "hkey_current_user\\a\\b";
    check(after[key]["x\"\\"] == value);
    Contents expected = contents;
    expected[key]["x\"\\"] = value;
    check(after == expected);
    return 0;
}
