#include "win32/driver/QtDisplay.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLatin1String>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pellumo::win32 {
namespace {

// What Qt says while the application is being made: held back until it is
// known whether the display opened, so that a failure says one thing only.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler previous = nullptr;
std::vector<HeldMessage>* held = nullptr;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The display the platform Qt chose would have used.
std::string DisplayDescription() {
    const std::string platform = Environment("QT_QPA_PLATFORM");
    const bool wayland = platform.starts_with("wayland") ||
                         (platform.empty() && !Environment("WAYLAND_DISPLAY").empty() && Environment("DISPLAY").empty());
    const char* variable = wayland ? "WAYLAND_DISPLAY" : "DISPLAY";
    const std::string name = Environment(variable);
    if (name.empty()) return std::string(variable) + " is not set";
    return std::string(variable) + " is \"" + name + "\"";
}

// What to do instead, for the programs that ./run starts: it gives them a
// private screen of their own when DISPLAY is empty.
std::string Remedy() {
    const std::string program = program_invocation_short_name;
    if (program != "fm" && program != "keymentor" && program != "skylid") return "";
    if (Environment("DISPLAY").empty()) return "; ./run " + program + " starts it on a private screen";
    return "; DISPLAY= ./run " + program + " starts it on a private screen";
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held->push_back(HeldMessage{type, context.category ? context.category : "", text});
        return;
    }
    // Qt gives up on the display here and would abort next.
    SayNoDisplay();
    std::_Exit(kNoDisplayExitCode);
}

bool FromThePlatformPlugins(const HeldMessage& m) { return m.category.starts_with("qt.qpa"); }

// A program that can do without a display asks for a headless platform
// after it (the registration tool's message box): Qt then falls back to it,
// with its own words on the display it could not open.
bool FellBackToHeadless(const std::vector<HeldMessage>& messages) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) return false;
    return std::any_of(messages.begin(), messages.end(), [](const HeldMessage& m) {
        return m.category == "qt.qpa.plugin" && m.text.startsWith(QLatin1String("Could not load the Qt platform plugin"));
    });
}

bool Unremarkable(const HeldMessage& m) {
    return m.text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void Replay(const HeldMessage& m) {
    QMessageLogger logger(nullptr, 0, nullptr, m.category.empty() ? "default" : m.category.c_str());
    const QByteArray text = m.text.toLocal8Bit();
    switch (m.type) {
    case QtDebugMsg: logger.debug("%s", text.constData()); break;
    case QtInfoMsg: logger.info("%s", text.constData()); break;
    case QtCriticalMsg: logger.critical("%s", text.constData()); break;
    default: logger.warning("%s", text.constData()); break;
    }
}

}  // namespace

void SayNoDisplay() {
    std::fprintf(stderr, "%s: no display could be opened (%s)%s\n", program_invocation_short_name,
                 DisplayDescription().c_str(), Remedy().c_str());
    std::fflush(stderr);
}

void OpenDisplayOrExit(const std::function<void()>& make) {
    std::vector<HeldMessage> messages;
    held = &messages;
    previous = qInstallMessageHandler(Hold);
    make();
    qInstallMessageHandler(previous);
    held = nullptr;
    const bool fellBack = FellBackToHeadless(messages);
    if (fellBack) SayNoDisplay();
    for (const HeldMessage& m : messages)
        if (!Unremarkable(m) && !(fellBack && FromThePlatformPlugins(m))) Replay(m);
}

}  // namespace pellumo::win32
