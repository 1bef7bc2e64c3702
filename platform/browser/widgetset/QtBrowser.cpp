#include "browser/widgetset/QtBrowser.h"

#include "vcl/widgetset/QtNative.h"

#include <algorithm>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFrame>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace vcl::widgetset {
namespace {

// Larger pictures are not decoded: a few kilobytes of a compressed file can
// claim a picture of gigabytes.
constexpr qint64 kMaxPicturePixels = 2048 * 2048;
// Nor is a page's picture decoded once the page's pictures, as read and as
// decoded, would hold more than this: a page can name a large picture
// hundreds of times under different names. Past it pictures show as missing.
constexpr qint64 kPagePictureBudget = 64 * 1024 * 1024;
// A decoded pixel: 32 bits.
constexpr qint64 kBytesPerPixel = 4;

// What a page shows for a picture it cannot have.
QPixmap MissingPicture() {
    QPixmap picture(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
    if (picture.isNull()) {
        picture = QPixmap(16, 16);
        picture.fill(Qt::transparent);
    }
    return picture;
}

// Decodes a picture whose cost (its file's bytes, or its decoded bytes when
// more) fits in budget, and takes that cost from it; null otherwise.
QImage DecodePicture(const std::string& bytes, qint64& budget) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) return {};
    const qint64 cost = std::max<qint64>(qint64(bytes.size()), qint64(size.width()) * size.height() * kBytesPerPixel);
    if (cost > budget) return {};
    QImage picture = reader.read();
    if (!picture.isNull()) budget -= std::max(cost, qint64(picture.sizeInBytes()));
    return picture;
}

// Every resource of a page is answered here, and never with nothing: an
// empty answer would let the document, and then the image handler, open
// the file themselves, a pipe or a device included.
class PageView : public Forwarding<QTextBrowser> {
public:
    std::function<bool(POINT)> contextMenu;
    std::function<bool(const std::string&, std::string&)> readPicture;
    // What is left of the shown page's picture budget.
    qint64 pictureBudget = kPagePictureBudget;

protected:
    // The document keeps what this answers by the picture's name: a name
    // that comes again is neither read nor decoded again.
    QVariant loadResource(int type, const QUrl& name) override {
        // Style sheets and frames are not part of a page here.
        if (type != QTextDocument::ImageResource) return QString();
        const QUrl url = document()->baseUrl().resolved(name);
        QImage picture;
        std::string bytes;
        // Only local files, read by the control; nothing is fetched from
        // outside, and nothing more once the budget is spent.
        if (url.isLocalFile() && pictureBudget > 0 && readPicture &&
            readPicture(url.toLocalFile().toStdString(), bytes))
            picture = DecodePicture(bytes, pictureBudget);
        // A pixmap, which the layout and painting take as it is, for every
        // place the picture stands.
        return picture.isNull() ? MissingPicture() : QPixmap::fromImage(std::move(picture));
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        const QPoint global = e->globalPos();
        bool wanted = true;
        if (contextMenu) {
            NativeControl::Report([&] { wanted = contextMenu(POINT{global.x(), global.y()}); });
        }
        e->accept();
        if (!wanted) return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(QStringLiteral("Copy"), this, &QTextBrowser::copy);
        copy->setEnabled(textCursor().hasSelection());
        menu->addSeparator();
        menu->addAction(QStringLiteral("Select All"), this, &QTextBrowser::selectAll);
        menu->popup(global);
    }
};

}  // namespace

QtBrowser::QtBrowser(HWND host) : NativeControl(host) {
    auto* view = new PageView();
    Attach(view);
    if (!Native()) return;
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->contextMenu = [this](POINT p) { return OnContextMenu ? OnContextMenu(p) : true; };
    view->readPicture = [this](const std::string& path, std::string& bytes) {
        bool read = false;
        if (OnReadPicture) Report([&] { read = OnReadPicture(path, bytes); });
        return read;
    };
    QObject::connect(view, &QTextBrowser::anchorClicked, [this, view](const QUrl& link) {
        if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment()) {
            view->scrollToAnchor(link.fragment());
            return;
        }
        const QUrl url = view->document()->baseUrl().resolved(link);
        if (!url.isLocalFile()) return;  // outside the computer: not fetched, not run
        if (OnLinkClicked) Report([&] { OnLinkClicked(url.toLocalFile().toStdString()); });
    });
}

void QtBrowser::SetHtml(const std::string& html, const std::string& baseFolder) {
    auto* view = static_cast<PageView*>(Widget());
    if (!view) return;
    view->clear();
    view->pictureBudget = kPagePictureBudget;
    view->document()->setBaseUrl(baseFolder.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(baseFolder)));
    view->setHtml(QString::fromStdString(html));
}

namespace {

// A document that answers every resource with nothing, so that reading a
// page loads no file.
class DryDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QByteArray(); }
};

int FrameDepth(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, FrameDepth(child));
    return deepest + 1;
}

}  // namespace

int QtBrowser::TableDepth(const std::string& html) {
    DryDocument document;
    document.setHtml(QString::fromStdString(html));
    // Below the root frame, the view's frames are its tables.
    return FrameDepth(document.rootFrame()) - 1;
}

void QtBrowser::SetScrollBars(bool shown, bool flat) {
    auto* view = static_cast<PageView*>(Widget());
    if (!view) return;
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    view->setVerticalScrollBarPolicy(policy);
    view->setHorizontalScrollBarPolicy(policy);
    const QString style = flat ? QStringLiteral("QScrollBar { border: none; background: palette(base); }") : QString();
    view->verticalScrollBar()->setStyleSheet(style);
    view->horizontalScrollBar()->setStyleSheet(style);
}

void QtBrowser::SetBorder(bool border) {
    auto* view = static_cast<PageView*>(Widget());
    if (!view) return;
    view->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    view->setFrameShadow(QFrame::Sunken);
}

}  // namespace vcl::widgetset
