// Actor libraries are ELF shared objects. Besides their exports they carry a
// resource table, the exported symbol PellumoResources, little-endian:
//   0   8   magic "PLMRSRC1"
//   8   4   entry count C
//   12  4   size of the whole table with its data, in bytes
//   16  20xC entries: type (8 bytes, zero-padded: "#10" for RT_RCDATA, or a
//           name such as "WAVE"), identifier (4), data offset from the table's
//           start (4), data size (4)
//   then the resources' bytes.
#pragma once

#include "win32/Windows.h"

#include <cstddef>

namespace pellumo::win32 {

inline constexpr char ResourceTableSymbol[] = "PellumoResources";
inline constexpr char ResourceTableMagic[8] = {'P', 'L', 'M', 'R', 'S', 'R', 'C', '1'};
inline constexpr size_t ResourceTableHeaderSize = 16;
inline constexpr size_t ResourceEntrySize = 20;

// How many bytes from Address on lie in the loaded image of Module (0 when
// Address is not inside it), so that data a library hands out can be checked
// against the library's bounds before it is read.
size_t ModuleBytesAt(HMODULE module, const void* address);

// Loads the library once in a process of its own, after the checks
// LoadLibraryA makes: the system loader with the library's start-up code,
// the export entry (when not null) called with no arguments, the unloading
// with its end code. False, with ERROR_DLL_INIT_FAILED, when that process
// fails, dies or has not ended within a second: a library whose own code
// faults or hangs there would take the program down with it.
bool LibraryLoadsApart(LPCSTR fileName, LPCSTR entry);

}  // namespace pellumo::win32
