#include "browser/widgetset/QtBrowser.h"

#include "vcl/widgetset/QtNative.h"
#include "win32/window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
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

// The cost of a picture (its file's bytes, or its decoded bytes when more)
// when it is one the view decodes and that cost fits in budget; 0 otherwise.
qint64 PictureCost(size_t bytes, const QSize& size, qint64 budget) {
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels) return 0;
    const qint64 cost = std::max<qint64>(qint64(bytes), qint64(size.width()) * size.height() * kBytesPerPixel);
    return cost <= budget ? cost : 0;
}

// Decodes a picture whose cost fits in budget, and takes that cost from it;
// null otherwise.
QImage DecodePicture(const std::string& bytes, qint64& budget) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const qint64 cost = PictureCost(bytes.size(), reader.size(), budget);
    if (cost == 0) return {};
    QImage picture = reader.read();
    if (!picture.isNull()) budget -= std::max(cost, qint64(picture.sizeInBytes()));
    return picture;
}

// The size a picture's header claims when the view would decode it, with
// its cost taken from budget as the view takes it; invalid otherwise.
QSize PictureSize(const std::string& bytes, qint64& budget) {
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const qint64 cost = PictureCost(bytes.size(), size, budget);
    if (cost == 0) return {};
    budget -= cost;
    return size;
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
        // A program that is ending opens no menu.
        if (!wanted || pellumo::win32::Ending()) return;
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

// The tallest a line of this format can be: the font's line, stretched or
// spaced as the paragraph asks.
double LineHeight(const QTextBlockFormat& paragraph, double fontHeight) {
    const double asked = std::abs(paragraph.lineHeight());
    switch (paragraph.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight: return fontHeight * std::max(1.0, asked / 100);
    case QTextBlockFormat::SingleHeight: return fontHeight;
    default: return fontHeight + asked;
    }
}

// Heights of the frames (the page and its tables) outside their text:
// margins, padding, borders and fixed heights, and for a table the spacing
// and padding of each row.
double FrameHeights(QTextFrame* frame) {
    const QTextFrameFormat format = frame->frameFormat();
    double height = std::abs(format.topMargin()) + std::abs(format.bottomMargin()) + 2 * std::abs(format.padding()) +
                    2 * std::abs(format.border());
    if (format.height().type() == QTextLength::FixedLength) height += std::abs(format.height().rawValue());
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        const QTextTableFormat tableFormat = table->format();
        height += (table->rows() + 1.0) * (2 * std::abs(tableFormat.cellPadding()) + std::abs(tableFormat.cellSpacing()));
    }
    for (QTextFrame* child : frame->childFrames()) height += FrameHeights(child);
    return height;
}

}  // namespace

// The bound takes every character as a line of its own, of the tallest
// height its font and paragraph allow, every picture at the height the view
// gives it, and every length of the page; the text engine's own layout is
// never taller.
QtBrowser::Shape QtBrowser::Measure(const std::string& html, const std::string& baseFolder) const {
    DryDocument document;
    // The view's letters, which the page's own sizes are relative to.
    if (auto* view = static_cast<PageView*>(Widget())) document.setDefaultFont(view->document()->defaultFont());
    const QUrl base = baseFolder.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(baseFolder));
    document.setBaseUrl(base);
    document.setHtml(QString::fromStdString(html));
    Shape shape;
    // Below the root frame, the view's frames are its tables.
    shape.tableDepth = FrameDepth(document.rootFrame()) - 1;
    double height = FrameHeights(document.rootFrame());
    const double missingHeight = MissingPicture().height();
    qint64 budget = kPagePictureBudget;
    std::map<QString, QSize> pictures;
    auto pictureHeight = [&](const QTextImageFormat& format) {
        if (format.hasProperty(QTextFormat::ImageHeight)) return std::max(missingHeight, std::abs(format.height()));
        const QUrl url = base.resolved(QUrl(format.name()));
        auto [known, fresh] = pictures.try_emplace(url.toLocalFile());
        std::string bytes;
        if (fresh && url.isLocalFile() && budget > 0 && OnReadPicture && OnReadPicture(url.toLocalFile().toStdString(), bytes))
            known->second = PictureSize(bytes, budget);
        const QSize size = known->second;
        if (size.isEmpty()) return missingHeight;
        if (!format.hasProperty(QTextFormat::ImageWidth)) return std::max(missingHeight, double(size.height()));
        return std::max(missingHeight, std::abs(format.width()) * size.height() / size.width());
    };
    std::map<QString, double> fontHeights;
    auto fontHeight = [&](const QFont& font) {
        auto [known, fresh] = fontHeights.try_emplace(font.key());
        if (fresh) {
            const QFontMetricsF metrics(font);
            known->second = std::max(metrics.height(), metrics.lineSpacing());
        }
        return known->second;
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat paragraph = block.blockFormat();
        height += std::abs(paragraph.topMargin()) + std::abs(paragraph.bottomMargin());
        // A table cell's own padding and borders sit on its first paragraph.
        const QTextCharFormat cell = block.charFormat();
        if (cell.isTableCellFormat()) {
            const QTextTableCellFormat cellFormat = cell.toTableCellFormat();
            height += std::abs(cellFormat.topPadding()) + std::abs(cellFormat.bottomPadding()) +
                      std::abs(cellFormat.topBorder()) + std::abs(cellFormat.bottomBorder());
        }
        // The paragraph's last line, empty or not.
        height += LineHeight(paragraph, fontHeight(cell.font()));
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                height += fragment.length() * LineHeight(paragraph, pictureHeight(format.toImageFormat()));
            } else {
                height += fragment.length() * LineHeight(paragraph, fontHeight(format.font()));
            }
        }
    }
    shape.heightBound = height;
    return shape;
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
