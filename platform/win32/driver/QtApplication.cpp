#include "win32/driver/QtApplication.h"

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cctype>
#include <cerrno>

namespace pellumo::win32 {
namespace {

// How deep the calling thread is in the delivery of Qt's events: 0 outside
// every event handler.
thread_local int eventDepth = 0;

class ProgramApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        ++eventDepth;
        struct Leave {
            ~Leave() { --eventDepth; }
        } leave;
        return QApplication::notify(receiver, event);
    }
};

// Objects let go inside an event handler; a QPointer, since Qt may delete a
// child with its parent meanwhile.
std::vector<QPointer<QObject>>& Waiting() {
    static auto* waiting = new std::vector<QPointer<QObject>>;  // outlives the statics that free windows at exit
    return *waiting;
}

bool OwnApplication() { return dynamic_cast<ProgramApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

std::string ProgramInstanceName() {
    const std::string name = program_invocation_short_name;
    return name.empty() ? "pellumo" : name;
}

std::string ProgramClassName() {
    std::string name = ProgramInstanceName();
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void NewApplication(const std::vector<std::string>& options) {
    if (QCoreApplication::instance()) return;
    // Qt keeps the argument count and vector for the application's life.
    static std::vector<std::string> words;
    static std::vector<char*> argv;
    static int argc = 0;
    words.push_back(ProgramInstanceName());
    words.insert(words.end(), options.begin(), options.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    argc = static_cast<int>(words.size());
    new ProgramApplication(argc, argv.data());  // lives for the rest of the process
    // The class half of WM_CLASS; the instance half is argv[0].
    QCoreApplication::setApplicationName(QString::fromStdString(ProgramClassName()));
}

void DeleteWhenIdle(QObject* object) {
    if (!object) return;
    if (!OwnApplication()) object->deleteLater();  // someone else's application: its own loop deletes it
    else if (eventDepth == 0) delete object;
    else Waiting().emplace_back(object);
}

void DeleteIdleObjects() {
    if (Waiting().empty() || eventDepth != 0) return;
    std::vector<QPointer<QObject>> objects;
    objects.swap(Waiting());
    for (QPointer<QObject>& object : objects) delete object.data();
}

}  // namespace pellumo::win32
