// Modules over dlopen, and resources from the library's resource table.
// Every read of the table is bounded by the library's loaded image, so a
// damaged table is refused instead of read past its end.
#include "win32/module.h"

#include "win32/Handles.h"
#include "win32/trial/LibraryTrial.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pellumo::win32 {
namespace {

class Module : public HandleObject {
public:
    explicit Module(void* dl) : FDl(dl) {}
    ~Module() override { dlclose(FDl); }
    void* dl() const { return FDl; }

private:
    void* FDl;
};

std::shared_ptr<Module> lookupModule(HMODULE module) {
    auto m = lookupHandle<Module>(HandleValue(module));
    if (!m) SetLastError(ERROR_INVALID_HANDLE);
    return m;
}

uint32_t readU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

struct SegmentSearch {
    ElfW(Addr) base;
    uintptr_t address;
    size_t bytes;
};

int findSegment(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    if (info->dlpi_addr != search->base) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_R) == 0) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        const uintptr_t end = start + ph.p_memsz;
        if (search->address >= start && search->address < end) {
            search->bytes = end - search->address;
            return 1;
        }
    }
    return 0;
}

// Integer identifiers come as MAKEINTRESOURCE values or as "#123".
bool resourceNumber(LPCSTR name, uint32_t& number) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000) {
        number = static_cast<uint32_t>(value);
        return true;
    }
    if (name[0] != '#' || name[1] == '\0') return false;
    number = 0;
    for (const char* p = name + 1; *p; ++p) {
        if (*p < '0' || *p > '9' || number > 0xFFFF) return false;
        number = number * 10 + (*p - '0');
    }
    return true;
}

std::string typeKey(LPCSTR type) {
    uint32_t number = 0;
    if (resourceNumber(type, number)) return "#" + std::to_string(number);
    std::string key(type);
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// The system loader maps a library by its program headers and touches the
// mapped pages before any check of ours runs: a page past the end of a
// cut-short file then faults (SIGBUS) and ends the program. So the header
// and every segment the headers name must lie inside the file.
constexpr unsigned char NativeElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The loader also applies the relocation tables before any code of ours runs;
// a damaged entry would have it write anywhere in the process. Each entry must
// write inside a segment of the library's own image.
bool FileOffsetOf(const std::vector<ElfW(Phdr)>& table, uint64_t address, uint64_t bytes, uint64_t& offset) {
    for (const ElfW(Phdr)& segment : table) {
        if (segment.p_type != PT_LOAD || address < segment.p_vaddr) continue;
        const uint64_t into = address - segment.p_vaddr;
        if (into <= segment.p_filesz && bytes <= segment.p_filesz - into) {
            offset = segment.p_offset + into;
            return true;
        }
    }
    return false;
}

bool InsideImage(const std::vector<ElfW(Phdr)>& table, uint64_t address) {
    for (const ElfW(Phdr)& segment : table) {
        if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && segment.p_memsz >= sizeof(ElfW(Addr)) &&
            address - segment.p_vaddr <= segment.p_memsz - sizeof(ElfW(Addr)))
            return true;
    }
    return false;
}

#if defined(__x86_64__)
constexpr uint64_t RelativeType = R_X86_64_RELATIVE;
#elif defined(__aarch64__)
constexpr uint64_t RelativeType = R_AARCH64_RELATIVE;
#else
constexpr uint64_t RelativeType = ~uint64_t(0);
#endif

uint64_t RelocationType(uint64_t info) { return sizeof(void*) == 8 ? ELF64_R_TYPE(info) : ELF32_R_TYPE(info); }
uint64_t RelocationSymbol(uint64_t info) { return sizeof(void*) == 8 ? ELF64_R_SYM(info) : ELF32_R_SYM(info); }

// What the dynamic section says about the relocation tables and the symbols
// their entries name.
struct DynamicTables {
    uint64_t rela = 0, relaSize = 0, relaEntry = sizeof(ElfW(Rela)), relativeCount = 0;
    uint64_t rel = 0, relSize = 0, relEntry = sizeof(ElfW(Rel));
    uint64_t plt = 0, pltSize = 0, pltKind = DT_RELA;
    uint64_t symbols = 0, symbolEntry = sizeof(ElfW(Sym)), namesSize = 0;
};

// An entry writes inside the image, names a symbol of the file whose name
// lies in the string table, and the leading entries the loader takes as
// relative without looking are relative.
bool RelocationsInside(int fd, const std::vector<ElfW(Phdr)>& table, const DynamicTables& d, uint64_t start,
                       uint64_t bytes, uint64_t entrySize, uint64_t relativeCount) {
    if (bytes == 0) return relativeCount == 0;
    uint64_t offset = 0;
    if (entrySize < sizeof(ElfW(Rel)) || bytes % entrySize != 0 || relativeCount > bytes / entrySize ||
        !FileOffsetOf(table, start, bytes, offset))
        return false;
    std::vector<char> entries(bytes);
    if (::pread(fd, entries.data(), bytes, static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes)) return false;
    for (uint64_t at = 0, index = 0; at < bytes; at += entrySize, ++index) {
        ElfW(Rel) entry{};
        std::memcpy(&entry, entries.data() + at, sizeof entry);
        if (!InsideImage(table, entry.r_offset)) return false;
        if (index < relativeCount && RelocationType(entry.r_info) != RelativeType) return false;
        const uint64_t symbol = RelocationSymbol(entry.r_info);
        if (symbol == 0) continue;
        uint64_t symbolOffset = 0;
        ElfW(Sym) named{};
        if (d.symbolEntry < sizeof named || symbol > (~uint64_t(0) - d.symbols) / d.symbolEntry ||
            !FileOffsetOf(table, d.symbols + symbol * d.symbolEntry, sizeof named, symbolOffset) ||
            ::pread(fd, &named, sizeof named, static_cast<off_t>(symbolOffset)) != sizeof named ||
            named.st_name >= d.namesSize)
            return false;
    }
    return true;
}

bool RelocationsInside(int fd, uint64_t size, const std::vector<ElfW(Phdr)>& table) {
    for (const ElfW(Phdr)& segment : table) {
        if (segment.p_type != PT_DYNAMIC) continue;
        std::vector<ElfW(Dyn)> dynamic(segment.p_filesz / sizeof(ElfW(Dyn)));
        const size_t bytes = dynamic.size() * sizeof(ElfW(Dyn));
        if (segment.p_offset > size || ::pread(fd, dynamic.data(), bytes, static_cast<off_t>(segment.p_offset)) !=
                                           static_cast<ssize_t>(bytes))
            return false;
        DynamicTables d;
        for (const ElfW(Dyn)& e : dynamic) {
            if (e.d_tag == DT_NULL) break;
            switch (e.d_tag) {
            case DT_RELA: d.rela = e.d_un.d_ptr; break;
            case DT_RELASZ: d.relaSize = e.d_un.d_val; break;
            case DT_RELAENT: d.relaEntry = e.d_un.d_val; break;
            case DT_RELACOUNT: d.relativeCount = e.d_un.d_val; break;
            case DT_REL: d.rel = e.d_un.d_ptr; break;
            case DT_RELSZ: d.relSize = e.d_un.d_val; break;
            case DT_RELENT: d.relEntry = e.d_un.d_val; break;
            case DT_JMPREL: d.plt = e.d_un.d_ptr; break;
            case DT_PLTRELSZ: d.pltSize = e.d_un.d_val; break;
            case DT_PLTREL: d.pltKind = e.d_un.d_val; break;
            case DT_SYMTAB: d.symbols = e.d_un.d_ptr; break;
            case DT_SYMENT: d.symbolEntry = e.d_un.d_val; break;
            case DT_STRSZ: d.namesSize = e.d_un.d_val; break;
            default: break;
            }
        }
        const uint64_t pltEntry = d.pltKind == DT_REL ? d.relEntry : d.relaEntry;
        if (!RelocationsInside(fd, table, d, d.rela, d.relaSize, d.relaEntry, d.relativeCount) ||
            !RelocationsInside(fd, table, d, d.rel, d.relSize, d.relEntry, 0) ||
            !RelocationsInside(fd, table, d, d.plt, d.pltSize, pltEntry, 0))
            return false;
    }
    return true;
}

bool WholeElfFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool whole = false;
    ElfW(Ehdr) header{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, &header, sizeof header, 0) == sizeof header &&
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == NativeElfClass &&
        header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const uint64_t tableBytes = uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
        if (header.e_phoff <= size && tableBytes <= size - header.e_phoff) {
            std::vector<ElfW(Phdr)> table(header.e_phnum);
            whole = ::pread(fd, table.data(), tableBytes, static_cast<off_t>(header.e_phoff)) ==
                    static_cast<ssize_t>(tableBytes);
            for (const ElfW(Phdr)& segment : table) {
                if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) whole = false;
            }
            whole = whole && RelocationsInside(fd, size, table);
        }
    }
    ::close(fd);
    return whole;
}

}  // namespace

size_t ModuleBytesAt(HMODULE module, const void* address) {
    auto m = lookupModule(module);
    if (!m || address == nullptr) return 0;
    link_map* map = nullptr;
    if (dlinfo(m->dl(), RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return 0;
    SegmentSearch search{map->l_addr, reinterpret_cast<uintptr_t>(address), 0};
    dl_iterate_phdr(findSegment, &search);
    return search.bytes;
}

namespace {

struct ResourceTable {
    const uint8_t* start = nullptr;
    uint32_t count = 0;
    uint32_t total = 0;
};

bool openTable(HMODULE module, ResourceTable& table) {
    auto m = lookupModule(module);
    if (!m) return false;
    table.start = static_cast<const uint8_t*>(dlsym(m->dl(), ResourceTableSymbol));
    const size_t readable = ModuleBytesAt(module, table.start);
    if (table.start == nullptr || readable < ResourceTableHeaderSize ||
        std::memcmp(table.start, ResourceTableMagic, sizeof(ResourceTableMagic)) != 0) {
        return false;
    }
    table.count = readU32(table.start + 8);
    table.total = readU32(table.start + 12);
    return table.total >= ResourceTableHeaderSize && table.total <= readable &&
           table.count <= (table.total - ResourceTableHeaderSize) / ResourceEntrySize;
}

const uint8_t* tableEntry(const ResourceTable& table, HRSRC res) {
    const auto* entry = reinterpret_cast<const uint8_t*>(res);
    const uint8_t* first = table.start + ResourceTableHeaderSize;
    if (entry < first || entry >= first + size_t(table.count) * ResourceEntrySize) return nullptr;
    return (entry - first) % ResourceEntrySize == 0 ? entry : nullptr;
}

const uint8_t* entryData(const ResourceTable& table, const uint8_t* entry) {
    const uint32_t offset = readU32(entry + 12);
    const uint32_t size = readU32(entry + 16);
    if (offset > table.total || size > table.total - offset) return nullptr;
    return table.start + offset;
}

// The path dlopen gets for fileName, once the file passed the checks that
// can be made without loading it; false, with the error set, otherwise.
bool CheckedLibraryPath(LPCSTR fileName, std::string& path) {
    struct stat st {};
    if (fileName == nullptr || ::stat(fileName, &st) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return false;
    }
    // A bare name would make dlopen search the library path; the file is meant.
    path = fileName;
    if (path.find('/') == std::string::npos) path = "./" + path;
    if (!WholeElfFile(path.c_str())) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    return true;
}

// The trial helper in the program's folder; empty when it is not there.
std::string TrialHelper() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string helper(self, static_cast<size_t>(n));
    helper = helper.substr(0, helper.rfind('/') + 1) + LibraryTrialProgram;
    return ::access(helper.c_str(), X_OK) == 0 ? helper : std::string();
}

// Starts the trial: the helper beside the program, a process of its own
// whose cost does not grow with the program and that inherits nothing of
// its threads; without the helper (a program copied alone), a fork of the
// program, which costs its size and relies on the C library making its
// allocator and the loader's lock usable again in the child.
pid_t StartTrial(const std::string& path, LPCSTR entry) {
    const std::string helper = TrialHelper();
    if (helper.empty()) {
        const pid_t child = ::fork();
        if (child == 0) TryLibrary(path.c_str(), entry);
        return child;
    }
    std::vector<char*> argv{const_cast<char*>(helper.c_str()), const_cast<char*>(path.c_str())};
    if (entry != nullptr) argv.push_back(const_cast<char*>(entry));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    if (::posix_spawn(&child, helper.c_str(), nullptr, &attributes, argv.data(), environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    return child;
}

// A library's loading, with its start-up and end code, takes milliseconds
// (tens under heavy load); one whose trial has not ended within a second
// loops or waits for ever. The program waits for it on its GUI thread, where
// a message sent to it meanwhile waits as long, so the bound stays far
// below what a sender waits for an answer.
constexpr auto TrialBound = std::chrono::seconds(1);

// Waits for the trial to end well, within the bound; one still running then
// is killed.
bool TrialEndedWell(pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + TrialBound;
#ifdef SYS_pidfd_open
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    const int pidfd = -1;
#endif
    int status = 0;
    bool ended = false;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (pidfd >= 0) {
            pollfd watch{pidfd, POLLIN, 0};
            ::poll(&watch, 1, static_cast<int>(left.count()));
        } else {
            ::usleep(1000);  // no process descriptor: the end is looked for each millisecond
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    if (!ended) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool LibraryLoadsApart(LPCSTR fileName, LPCSTR entry) {
    std::string path;
    if (!CheckedLibraryPath(fileName, path)) return false;
    const pid_t child = StartTrial(path, entry);
    if (child < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (!TrialEndedWell(child)) {
        SetLastError(ERROR_DLL_INIT_FAILED);
        return false;
    }
    return true;
}

}  // namespace pellumo::win32

using namespace pellumo::win32;

HMODULE LoadLibraryA(LPCSTR fileName) {
    std::string path;
    if (!CheckedLibraryPath(fileName, path)) return nullptr;
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    const uint32_t value = allocHandle(std::make_shared<Module>(dl));
    if (value == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return MakeHandle<HMODULE>(value);
}

BOOL FreeLibrary(HMODULE module) {
    if (!lookupModule(module)) return FALSE;
    releaseHandle(HandleValue(module));
    return TRUE;
}

void* GetProcAddress(HMODULE module, LPCSTR procName) {
    auto m = lookupModule(module);
    if (!m || procName == nullptr) return nullptr;
    void* symbol = dlsym(m->dl(), procName);
    if (symbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return symbol;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    ResourceTable table;
    uint32_t id = 0;
    if (!openTable(module, table)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (name == nullptr || type == nullptr || !resourceNumber(name, id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string wanted = typeKey(type);
    for (uint32_t i = 0; i < table.count; ++i) {
        const uint8_t* entry = table.start + ResourceTableHeaderSize + i * ResourceEntrySize;
        const std::string entryType(reinterpret_cast<const char*>(entry), strnlen(reinterpret_cast<const char*>(entry), 8));
        if (entryType == wanted && readU32(entry + 8) == id) {
            if (!entryData(table, entry)) break;  // damaged entry
            return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(entry));
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// As on Windows, a resource handle is the address of its directory entry and
// the loaded resource the address of its bytes; both stay valid while the
// module is loaded, and need no freeing.
HGLOBAL LoadResource(HMODULE module, HRSRC res) {
    ResourceTable table;
    const uint8_t* entry = openTable(module, table) ? tableEntry(table, res) : nullptr;
    const uint8_t* data = entry ? entryData(table, entry) : nullptr;
    return reinterpret_cast<HGLOBAL>(const_cast<uint8_t*>(data));
}

void* LockResource(HGLOBAL data) { return reinterpret_cast<void*>(data); }

DWORD SizeofResource(HMODULE module, HRSRC res) {
    ResourceTable table;
    const uint8_t* entry = openTable(module, table) ? tableEntry(table, res) : nullptr;
    return entry && entryData(table, entry) ? readU32(entry + 16) : 0;
}
