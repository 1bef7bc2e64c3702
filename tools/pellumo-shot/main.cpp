// pellumo-shot FILE.png: writes a picture of the whole X screen to FILE.png.
// The file is replaced in one step, so a reader never sees half a picture.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellumo-shot FILE.png\n");
        return 2;
    }
    // Offscreen as the fallback, so that an X display that cannot be reached
    // (or has just gone away) gives an error here instead of Qt's abort.
    qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") {
        std::fprintf(stderr, "pellumo-shot: cannot reach the X display\n");
        return 1;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "pellumo-shot: no screen\n");
        return 1;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString temp = target + ".part.png";
    if (!screen->grabWindow(0).save(temp, "PNG") || std::rename(temp.toLocal8Bit(), argv[1]) != 0) {
        std::fprintf(stderr, "pellumo-shot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
