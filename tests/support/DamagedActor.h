// Damaged copies of an actor library (a 64-bit ELF shared object), each with
// one fault that only shows once the library's own code runs or the system
// loader acts on it: start-up code that traps, start-up and end functions
// that point nowhere, dynamic tables outside the image, a relocation into the
// read-only code, an export that never returns. The checks made before
// loading let every one of them pass.
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellumo::testing {

class ActorImage {
public:
    explicit ActorImage(const std::string& Path) {
        std::ifstream in(Path, std::ios::binary);
        Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (Bytes.size() < sizeof(Elf64_Ehdr)) throw std::runtime_error("no ELF file: " + Path);
        std::memcpy(&FHeader, Bytes.data(), sizeof FHeader);
    }

    // The section named Name.
    Elf64_Shdr Section(const std::string& Name) const {
        const Elf64_Shdr names = SectionAt(FHeader.e_shstrndx);
        for (int k = 0; k < FHeader.e_shnum; ++k) {
            const Elf64_Shdr s = SectionAt(k);
            if (Name == Bytes.data() + names.sh_offset + s.sh_name) return s;
        }
        throw std::runtime_error("no section " + Name);
    }
    // The file offset of a loaded address, through the section holding it.
    uint64_t OffsetOf(uint64_t Address) const {
        for (int k = 1; k < FHeader.e_shnum; ++k) {
            const Elf64_Shdr s = SectionAt(k);
            if (s.sh_type != SHT_NOBITS && Address >= s.sh_addr && Address < s.sh_addr + s.sh_size)
                return s.sh_offset + (Address - s.sh_addr);
        }
        throw std::runtime_error("address outside the sections");
    }
    // The value of the dynamic entry Tag is replaced.
    void SetDynamic(int64_t Tag, uint64_t Value) {
        const Elf64_Shdr dynamic = Section(".dynamic");
        for (uint64_t at = dynamic.sh_offset; at < dynamic.sh_offset + dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, Bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != Tag) continue;
            entry.d_un.d_val = Value;
            std::memcpy(Bytes.data() + at, &entry, sizeof entry);
            return;
        }
        throw std::runtime_error("no such dynamic entry");
    }
    // The relocation that writes at Target is changed by Change.
    void ChangeRelocation(uint64_t Target, const std::function<void(Elf64_Rela&)>& Change) {
        const Elf64_Shdr table = Section(".rela.dyn");
        for (uint64_t at = table.sh_offset; at < table.sh_offset + table.sh_size; at += sizeof(Elf64_Rela)) {
            Elf64_Rela entry;
            std::memcpy(&entry, Bytes.data() + at, sizeof entry);
            if (entry.r_offset != Target) continue;
            Change(entry);
            std::memcpy(Bytes.data() + at, &entry, sizeof entry);
            return;
        }
        throw std::runtime_error("no relocation there");
    }
    // The address of the exported symbol Name.
    uint64_t Symbol(const std::string& Name) const {
        const Elf64_Shdr symbols = Section(".dynsym"), names = Section(".dynstr");
        for (uint64_t at = symbols.sh_offset; at < symbols.sh_offset + symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, Bytes.data() + at, sizeof symbol);
            if (Name == Bytes.data() + names.sh_offset + symbol.st_name) return symbol.st_value;
        }
        throw std::runtime_error("no symbol " + Name);
    }
    void Poke(uint64_t Offset, std::initializer_list<uint8_t> Code) {
        for (uint8_t b : Code) Bytes[Offset++] = static_cast<char>(b);
    }
    void Save(const std::string& Path) const {
        std::ofstream(Path, std::ios::binary | std::ios::trunc).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }

    std::vector<char> Bytes;

private:
    Elf64_Shdr SectionAt(int Index) const {
        Elf64_Shdr s;
        std::memcpy(&s, Bytes.data() + FHeader.e_shoff + Index * sizeof s, sizeof s);
        return s;
    }
    Elf64_Ehdr FHeader{};
};

struct ActorDamage {
    const char* what;
    std::function<void(ActorImage&)> apply;
    bool hangs = false;  // refused only once the trial's bound has passed
};

// Far outside any image, and not mapped.
inline constexpr uint64_t Nowhere = 0x7fff00000000;

// Each damage, applied to a fresh copy of the sample actor.
inline std::vector<ActorDamage> ActorDamages() {
    // The slot of the start-up and end function arrays that a relocation fills.
    auto slot = [](const ActorImage& a, const char* name) { return a.Section(name).sh_addr; };
    return {
        {"ud2 in the start-up code", [](ActorImage& a) { a.Poke(a.Section(".init").sh_offset, {0x0f, 0x0b}); }},
        {"start-up function at 0",
         [slot](ActorImage& a) { a.ChangeRelocation(slot(a, ".init_array"), [](Elf64_Rela& r) { r.r_addend = 0; }); }},
        {"start-up function far away",
         [slot](ActorImage& a) {
             a.ChangeRelocation(slot(a, ".init_array"), [](Elf64_Rela& r) { r.r_addend = Nowhere; });
         }},
        {"end function far away (unloading)",
         [slot](ActorImage& a) {
             a.ChangeRelocation(slot(a, ".fini_array"), [](Elf64_Rela& r) { r.r_addend = Nowhere; });
         }},
        {"relocation into the read-only code",
         [slot](ActorImage& a) {
             a.ChangeRelocation(slot(a, ".init_array"), [&](Elf64_Rela& r) { r.r_offset = a.Section(".text").sh_addr; });
         }},
        {"string table outside the image", [](ActorImage& a) { a.SetDynamic(DT_STRTAB, Nowhere); }},
        {"hash table outside the image", [](ActorImage& a) { a.SetDynamic(DT_GNU_HASH, Nowhere); }},
        {"start-up code outside the image", [](ActorImage& a) { a.SetDynamic(DT_INIT, Nowhere); }},
        {"start-up array outside the image", [](ActorImage& a) { a.SetDynamic(DT_INIT_ARRAY, Nowhere); }},
        {"start-up array far too long", [](ActorImage& a) { a.SetDynamic(DT_INIT_ARRAYSZ, 0x100000); }},
        {"GetActorInfo traps", [](ActorImage& a) { a.Poke(a.OffsetOf(a.Symbol("GetActorInfo")), {0x0f, 0x0b}); }},
        {"GetActorInfo never returns",
         [](ActorImage& a) { a.Poke(a.OffsetOf(a.Symbol("GetActorInfo")), {0xeb, 0xfe}); }, true},
    };
}

}  // namespace pellumo::testing
