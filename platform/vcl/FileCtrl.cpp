#include "vcl/FileCtrl.h"

#include "vcl/widgetset/QtFileDialog.h"
#include "win32/textcodec.h"

#include <filesystem>
#include <system_error>

namespace vcl {
namespace {
TSelectDirectoryHook& Hook() {
    static TSelectDirectoryHook hook;
    return hook;
}

// A folder the chooser can open: one that is there, named in UTF-8 as the
// chooser names every folder (other bytes would name another one).
bool Openable(const std::filesystem::path& Folder) {
    std::error_code error;
    return pellumo::win32::text::ValidUtf8(Folder.native()) && std::filesystem::is_directory(Folder, error);
}

// Where the chooser opens: the folder itself, or, where it is not made yet
// (a record folder before the first recording) or cannot be named, its
// nearest folder that can; for a relative name, the working folder at least.
std::string StartingFolder(const std::string& Directory) {
    namespace fs = std::filesystem;
    if (Directory.empty() || Openable(Directory)) return Directory;
    fs::path folder = fs::path(Directory).lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // the trailing delimiter
    while (!folder.empty() && !Openable(folder)) {
        const fs::path parent = folder.parent_path();
        if (parent == folder) break;  // the root
        folder = parent;
    }
    return folder.empty() ? "." : folder.string();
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
