#include "vcl/FileCtrl.h"

#include "vcl/widgetset/QtFileDialog.h"

namespace vcl {
namespace {
TSelectDirectoryHook& Hook() {
    static TSelectDirectoryHook hook;
    return hook;
}
}  // namespace

void SetSelectDirectoryHook(TSelectDirectoryHook Value) { Hook() = std::move(Value); }

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int) {
    if (Hook()) return Hook()(Directory);
    return widgetset::ChooseDirectory(Directory, Options.Contains(TSelectDirOpt::sdAllowCreate));
}

}  // namespace vcl
