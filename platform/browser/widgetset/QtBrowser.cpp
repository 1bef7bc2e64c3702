#include "browser/widgetset/QtBrowser.h"

#include "vcl/widgetset/QtNative.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace vcl::widgetset {
namespace {

// Larger pictures are not loaded: a page is a short text with a few images.
constexpr qint64 kMaxResourceBytes = 8 * 1024 * 1024;

class PageView : public Forwarding<QTextBrowser> {
public:
    std::function<bool(POINT)> contextMenu;

protected:
    // Only local files, read here; nothing is ever fetched from outside.
    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = document()->baseUrl().resolved(name);
        if (!url.isLocalFile()) return {};
        QFile file(url.toLocalFile());
        const QFileInfo info(file);
        if (!info.isFile() || info.size() > kMaxResourceBytes || !file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        if (type == QTextDocument::ImageResource) return bytes;
        return {};  // style sheets and frames are not part of a page here
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        const QPoint global = e->globalPos();
        bool wanted = true;
        if (contextMenu) {
            QtControl::Report([&] { wanted = contextMenu(POINT{global.x(), global.y()}); });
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

QtBrowser::QtBrowser(HWND host) : QtControl(host) {
    auto* view = new PageView();
    Attach(view);
    if (!Native()) return;
    view->setOpenLinks(false);
    view->setOpenExternalLinks(false);
    view->contextMenu = [this](POINT p) { return OnContextMenu ? OnContextMenu(p) : true; };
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
    view->document()->setBaseUrl(baseFolder.empty() ? QUrl() : QUrl::fromLocalFile(QString::fromStdString(baseFolder)));
    view->setHtml(QString::fromStdString(html));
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
