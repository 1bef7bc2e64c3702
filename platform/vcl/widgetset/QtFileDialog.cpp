/*
 * Shows a modal Qt folder chooser that starts at directory. When the user accepts an existing
 * folder, it writes back that folder's absolute path and returns true. It returns false at once
 * when the native loop refuses to run, and on cancel it returns false and leaves directory
 * unchanged.
 */
#include "vcl/widgetset/QtFileDialog.h"

#include "win32/driver/QtToolkit.h"
#include "win32/window.h"

#include <QFileDialog>
#include <QFileInfo>

namespace vcl::widgetset {

bool ChooseDirectory(std::string& directory, bool allowCreate) {
    const pellumo::win32::NativeLoop loop;
    if (loop.Refused()) return false;
    pellumo::win32::EnsureQtApplication();
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(directory));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog, so that it runs the same everywhere (and offscreen).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, !allowCreate);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QFileInfo chosen(dialog.selectedFiles().first());
    if (!chosen.isDir()) return false;
    directory = chosen.absoluteFilePath().toStdString();
    return true;
}

}  // namespace vcl::widgetset
