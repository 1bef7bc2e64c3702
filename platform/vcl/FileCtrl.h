// SelectDirectory: the directory chooser, over the display's folder dialog.
#pragma once

#include "vcl/Classes.h"

#include <string>

namespace vcl {

enum class TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;

// Shows the chooser starting at Directory; on OK, Directory is the chosen
// existing folder and the result is true. Without sdAllowCreate only an
// existing folder can be chosen.
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int HelpCtx);

// For tests: answers the next choosers without showing one. The hook gets
// the starting directory and returns true with a chosen folder, or false
// for a cancel. An empty hook shows the chooser again.
using TSelectDirectoryHook = std::function<bool(std::string& Directory)>;
void SetSelectDirectoryHook(TSelectDirectoryHook Hook);

}  // namespace vcl
