// pellumo-shot FILE.png: writes a picture of the whole X screen to FILE.png.
// The file is replaced in one step, so a reader never sees half a picture.
#include "win32/driver/QtDisplay.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    // It takes no options: a name that looks like one is a mistyped option,
    // not a picture to write ("./-x.png" names such a file).
    if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        std::fprintf(stderr, "usage: pellumo-shot FILE.png\n");
        return kUsage;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::unique_ptr<QGuiApplication> app;
    pellumo::win32::OpenDisplayOrExit([&] { app = std::make_unique<QGuiApplication>(argc, argv); });
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "pellumo-shot: no screen\n");
        return kFailed;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString temp = target + ".part.png";
    if (!screen->grabWindow(0).save(temp, "PNG") || std::rename(temp.toLocal8Bit(), argv[1]) != 0) {
        std::fprintf(stderr, "pellumo-shot: cannot write %s\n", argv[1]);
        return kFailed;
    }
    return kWritten;
}
