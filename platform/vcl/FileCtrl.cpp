#include "vcl/FileCtrl.h"

#include "vcl/widgetset/QtFileDialog.h"

#include <filesystem>
#include <system_error>

namespace vcl {
namespace {
TSelectDirectoryHook& Hook() {
    static TSelectDirectoryHook hook;
    return hook;
}

// Where the chooser opens: the folder itself, or, where it is not made yet
// (a record folder before the first recording), its nearest folder that is.
std::string StartingFolder(const std::string& Directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (Directory.empty() || fs::is_directory(Directory, error)) return Directory;
    fs::path folder = fs::path(Directory).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // the trailing delimiter
    while (!folder.empty() && !fs::is_directory(folder, error)) {
        const fs::path parent = folder.parent_path();
        if (parent == folder) break;  // the root
        folder = parent;
    }
    return folder.string();
}
}  // namespace

void SetSelectDirectoryHook(TSelectDirectoryHook Value) { Hook() = std::move(Value); }

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int) {
    std::string chosen = StartingFolder(Directory);
    const bool confirmed = Hook() ? Hook()(chosen)
                                  : widgetset::ChooseDirectory(chosen, Options.Contains(TSelectDirOpt::sdAllowCreate));
    if (confirmed) Directory = chosen;
    return confirmed;
}

}  // namespace vcl
