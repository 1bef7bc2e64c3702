// Registry files as the Registry Editor exports them (UTF-16LE, CR LF), built
// from text here: a key of another program with a value of every type, a
// long binary value continued over lines, a comment and an empty subkey.
#pragma once

#include "tests/support/Utf16.h"

#include <string>

namespace pellumo::testing {

inline const char* const RegistryExportHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

inline const char* const OtherProgramSection =
    "[HKEY_CURRENT_USER\\Software\\Other Program]\r\n"
    "@=\"default \xE2\x99\xAA\"\r\n"
    "\"Binary\"=hex:00,01,fe,ff\r\n"
    "\"None\"=hex(0):\r\n"
    "\"Expand\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,5c,00,78,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    "\"BigEndian\"=hex(5):00,00,00,01\r\n"
    "\"Link\"=hex(6):5c,00\r\n"
    "\"Resources\"=hex(8):01,02\r\n"
    "\"Descriptor\"=hex(9):03\r\n"
    "\"Requirements\"=hex(a):04\r\n"
    "\"Qword\"=hex(b):00,e1,f5,05,00,00,00,00\r\n"
    "\"ShortDword\"=hex(4):01,02\r\n"
    "\"HexText\"=hex(1):41,00,42,00,00,00\r\n"
    "\"HexDword\"=hex(4):05,00,00,00\r\n"
    "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\r\n"
    "  17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e,2f,\\\r\n"
    "  30,31\r\n"
    "; kept as written\r\n"
    "\"dword\"=dword:0000002a\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other Program\\Empty]\r\n"
    "\r\n";

// The names of the values above that programs here cannot read.
inline const char* const OtherProgramBinaryValues[] = {"Binary", "None", "Multi", "BigEndian", "Link", "Resources",
                                                      "Descriptor", "Requirements", "Qword", "ShortDword", "Long"};

}  // namespace pellumo::testing
