// The display's folder dialog behind SelectDirectory.
#pragma once

#include <string>

namespace vcl::widgetset {

// Modal; other windows of the program take no input meanwhile. On OK,
// directory is the chosen folder and the result is true.
bool ChooseDirectory(std::string& directory, bool allowCreate);

}  // namespace vcl::widgetset
