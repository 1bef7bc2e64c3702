// pellumo-shot FILE.png: writes a picture of the whole X screen to FILE.png.
// A file is replaced in one step, so a reader never sees half a picture;
// through a symbolic link the file it names is replaced, and a device or a
// pipe is written into, never replaced.
#include "win32/driver/QtDisplay.h"

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWritten = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Writes picture as a PNG file at path; returns why it could not, or "".
// The file is opened here, so that a failure names the system's reason.
std::string Write(const QPixmap& picture, const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString().toStdString();
    }
    const bool saved = picture.save(&file, "PNG");
    file.close();
    // Qt words a failed write as the system does ("No space left on device").
    if (file.error() != QFileDevice::NoError) return file.errorString().toStdString();
    if (!saved) return "the picture could not be encoded";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    // It takes no options: a name that looks like one is a mistyped option,
    // not a picture to write ("./-x.png" names such a file).
    if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) {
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
    std::string target = argv[1];
    const QPixmap picture = screen->grabWindow(0);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Not a file to replace (/dev/stdout, a pipe; a folder fails here).
        const std::string failure = Write(picture, target);
        if (failure.empty()) return kWritten;
        std::fprintf(stderr, "pellumo-shot: cannot write %s: %s\n", target.c_str(), failure.c_str());
        return kFailed;
    }
    // A link stays a link: the file it names is the one replaced. A link
    // that leads nowhere (a loop, a missing folder) is named as such.
    struct stat link {};
    const bool isLink = ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        target = real;
        std::free(real);
    } else if (isLink) {
        std::fprintf(stderr, "pellumo-shot: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return kFailed;
    }
    const std::string temp = target + ".part.png";
    const std::string failure = Write(picture, temp);
    if (!failure.empty() || std::rename(temp.c_str(), target.c_str()) != 0) {
        const std::string reason = failure.empty() ? std::strerror(errno) : failure;
        ::unlink(temp.c_str());
        std::fprintf(stderr, "pellumo-shot: cannot write %s: %s\n", argv[1], reason.c_str());
        return kFailed;
    }
    return kWritten;
}
