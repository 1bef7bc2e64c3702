// A bare Qt window of the panel's size, the yardstick for Keymentor's
// start-up time and memory.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Bare Qt Window"));
    window.setGeometry(1060, 0, 220, 572);
    window.show();
    return app.exec();
}
