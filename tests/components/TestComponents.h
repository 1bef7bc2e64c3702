#pragma once

#include "win32/driver/RecordingDriver.h"

#include <string>
#include <vector>

extern pellumo::win32::RecordingDriver* recorder;

// The recording driver's lines that start with prefix, from now on.
inline std::vector<std::string> TakeLines(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : recorder->takeLog())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}
