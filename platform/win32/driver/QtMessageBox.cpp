// The message box as a QMessageBox. A program without a QApplication (the
// registration tool) gets one here; one whose display cannot be reached gets
// the offscreen platform instead of Qt's abort, and no box.
#include "win32/driver/QtMessageBox.h"

#include "win32/driver/QtApplication.h"
#include "win32/driver/QtDisplay.h"
#include "win32/window.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdlib>
#include <string>

namespace pellumo::win32 {
namespace {

bool isHeadless(const QString& platform) { return platform == "offscreen" || platform == "minimal"; }

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platforms asked for, in order: QT_QPA_PLATFORM, else the displays the
// session names. Empty: there is no display.
std::string requestedPlatforms() {
    std::string requested = environment("QT_QPA_PLATFORM");
    if (requested.empty()) {
        if (!environment("WAYLAND_DISPLAY").empty()) requested += "wayland;";
        if (!environment("DISPLAY").empty()) requested += "xcb;";
        if (!requested.empty()) requested.pop_back();
    }
    return requested;
}

bool displayRequested() {
    const std::string requested = requestedPlatforms();
    const std::string first = requested.substr(0, requested.find_first_of(":;"));
    return !first.empty() && !isHeadless(QString::fromStdString(first));
}

QApplication* application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    if (QCoreApplication::instance()) return nullptr;  // a console application cannot show widgets
    // Offscreen comes last, so a display that cannot be reached leaves a
    // headless application instead of aborting the process.
    OpenDisplayOrExit([] { NewApplication({"-platform", requestedPlatforms() + ";offscreen"}); });
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

QMessageBox::Icon iconFor(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

std::optional<int> ShowQtMessageBox(const std::string& caption, const std::string& text, UINT type) {
    if (!QCoreApplication::instance() && !displayRequested()) {
        // Where nothing names a display, the program says so once, as one
        // whose display cannot be reached does; a headless platform asked
        // for by name is not missing.
        static const bool said = requestedPlatforms().empty() && (SayNoDisplay(), true);
        (void)said;
        return std::nullopt;
    }
    QApplication* app = application();
    if (!app || isHeadless(QGuiApplication::platformName())) return std::nullopt;
    if (QThread::currentThread() != app->thread()) return std::nullopt;
    const NativeLoop loop;
    if (loop.Refused()) return std::nullopt;

    QMessageBox box(iconFor(type), QString::fromUtf8(caption), QString::fromUtf8(text));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    switch (type & 0xF) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

}  // namespace pellumo::win32
