// TWebBrowser on the Qt driver: what its host answers decides its look and
// menu, pages come from their files with their pictures and links, and what
// it cannot show becomes its own error page.
#include "browser/SHDocVw.h"
#include "tests/support/TestWorld.h"
#include "vcl/Forms.h"
#include "win32/driver/Driver.h"
#include "tests/support/Pump.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vcl;
using pellumo::testing::Pump;

namespace {

std::string Repeated(const std::string& unit, int times) {
    std::string page = "<html><body>";
    for (int i = 0; i < times; ++i) page += unit;
    return page + "</body></html>";
}

QTextBrowser* ViewOf(TWinControl* control) {
    auto* host = static_cast<QWidget*>(pellumo::win32::Driver().nativeWidget(control->Handle()));
    return host ? host->findChild<QTextBrowser*>() : nullptr;
}

// A host as a form's browser is: it answers with what the test sets.
class HostedBrowser : public TWebBrowser, public IDocHostUIHandler {
public:
    using TWebBrowser::TWebBrowser;
    DWORD Flags = 0;
    HRESULT MenuAnswer = S_FALSE;
    int HostInfoAsked = 0;
    int MenuAsked = 0;

    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        ++MenuAsked;
        return MenuAnswer;
    }
    HRESULT GetHostInfo(DOCHOSTUIINFO* pInfo) override {
        ++HostInfoAsked;
        pInfo->cbSize = 20;
        pInfo->dwFlags = Flags;
        return S_OK;
    }
    HRESULT ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                   IOleInPlaceUIWindow*) override {
        return S_FALSE;
    }
    HRESULT HideUI() override { return S_FALSE; }
    HRESULT UpdateUI() override { return S_FALSE; }
    HRESULT EnableModeless(BOOL) override { return S_FALSE; }
    HRESULT OnDocWindowActivate(BOOL) override { return S_FALSE; }
    HRESULT OnFrameWindowActivate(BOOL) override { return S_FALSE; }
    HRESULT ResizeBorder(const RECT*, IOleInPlaceUIWindow*, BOOL) override { return S_FALSE; }
    HRESULT TranslateAccelerator(MSG*, const GUID*, DWORD) override { return S_FALSE; }
    HRESULT GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
    HRESULT GetDropTarget(IDropTarget*, IDropTarget** pp) override {
        if (pp) *pp = nullptr;
        return S_FALSE;
    }
    HRESULT GetExternal(IDispatch** pp) override {
        if (pp) *pp = nullptr;
        return S_OK;
    }
    HRESULT TranslateUrl(DWORD, OLECHAR*, OLECHAR**) override { return S_FALSE; }
    HRESULT FilterDataObject(IDataObject*, IDataObject** pp) override {
        if (pp) *pp = nullptr;
        return S_FALSE;
    }
};

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() / ("pellumo-browser-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder / "pages");
        Form = new TForm(Application);
        Form->SetBounds(20, 20, 560, 380);
        Web = new HostedBrowser(Form);
        Web->SetBounds(22, 22, 499, 310);
        Web->SetParent(Form);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(w)) w->close();
        }
        TObject::Free(Form);
        Pump();
        std::filesystem::remove_all(Folder);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = Folder / "pages" / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string Shown() {
        Pump();
        return ViewOf(Web)->toPlainText().toStdString();
    }
    QMenu* OpenMenu() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
        }
        return nullptr;
    }
    void RightClick() {
        QWidget* viewport = ViewOf(Web)->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(viewport, &event);
        Pump();
    }

    std::filesystem::path Folder;
    TForm* Form = nullptr;
    HostedBrowser* Web = nullptr;
};

TEST_F(Browser, HostInfoDecidesScrollBarsAndBorder) {
    const std::string page = Write("a.htm", "<html><body><p>Record</p></body></html>");
    const struct {
        DWORD flags;
        Qt::ScrollBarPolicy scroll;
        QFrame::Shape frame;
    } cases[] = {
        {0, Qt::ScrollBarAsNeeded, QFrame::StyledPanel},
        {DOCHOSTUIFLAG_SCROLL_NO, Qt::ScrollBarAlwaysOff, QFrame::StyledPanel},
        {DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_FLAT_SCROLLBAR, Qt::ScrollBarAsNeeded, QFrame::NoFrame},
        {DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_NO3DBORDER, Qt::ScrollBarAlwaysOff, QFrame::NoFrame},
    };
    for (const auto& c : cases) {
        Web->Flags = c.flags;
        const int asked = Web->HostInfoAsked;
        Web->Navigate(page);  // asks the host again
        Pump();
        EXPECT_EQ(Web->HostInfoAsked, asked + 1);
        QTextBrowser* view = ViewOf(Web);
        EXPECT_EQ(view->verticalScrollBarPolicy(), c.scroll) << c.flags;
        EXPECT_EQ(view->horizontalScrollBarPolicy(), c.scroll) << c.flags;
        EXPECT_EQ(view->frameShape(), c.frame) << c.flags;
    }
}

TEST_F(Browser, ShowContextMenuDecidesWhetherTheBrowsersOwnMenuAppears) {
    Web->Navigate(Write("a.htm", "<p>Eject</p>"));
    Web->MenuAnswer = S_OK;  // the host handled it: no menu
    RightClick();
    EXPECT_EQ(Web->MenuAsked, 1);
    EXPECT_EQ(OpenMenu(), nullptr);

    Web->MenuAnswer = S_FALSE;  // the browser's own menu
    RightClick();
    EXPECT_EQ(Web->MenuAsked, 2);
    QMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) items << action->text();
    }
    EXPECT_EQ(items, QStringList({"Copy", "Select All"}));
    menu->actions().last()->trigger();  // Select All
    EXPECT_TRUE(ViewOf(Web)->textCursor().hasSelection());
}

TEST_F(Browser, PagesComeWithPicturesAndLinksOfTheirFolder) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((Folder / "pages" / "key.png").string())));
    const std::string other = Write("other.htm", "<h1>Channel up</h1>");
    const std::string page = Write("17.htm",
                                   "<html><body><h1>Play</h1><img src=\"key.png\"><p>caf\xE9</p>"
                                   "<a href=\"other.htm\">next</a> <a href=\"http://example.invalid/\">web</a>"
                                   "</body></html>");
    Web->Navigate(page);
    const std::string text = Shown();
    EXPECT_NE(text.find("Play"), std::string::npos);
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);  // not UTF-8: Windows-1252
    QTextBrowser* view = ViewOf(Web);
    const QVariant image = view->document()->resource(QTextDocument::ImageResource, QUrl("key.png"));
    EXPECT_FALSE(image.isNull());

    Q_EMIT view->anchorClicked(QUrl("http://example.invalid/"));  // outside: nothing happens
    EXPECT_EQ(Web->LocationURL(), page);
    EXPECT_NE(Shown().find("Play"), std::string::npos);

    Q_EMIT view->anchorClicked(QUrl("other.htm"));
    EXPECT_EQ(Web->LocationURL(), other);
    EXPECT_NE(Shown().find("Channel up"), std::string::npos);
}

// Pictures are read only from regular files, and only up to a limit counted
// as the bytes come: what is refused shows as a missing picture, and the
// view never opens the file itself.
TEST_F(Browser, PicturesComeOnlyFromRegularFilesOfBoundedSize) {
    const std::string fifo = (Folder / "pages" / "fifo.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Whoever opens the pipe to read is seen here, and let go again.
    std::atomic<bool> stop{false}, opened{false};
    std::thread watcher([&] {
        while (!stop) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the watch's step, until the test ends
        }
    });
    std::filesystem::resize_file(Write("sparse.png", ""), 1024LL * 1024 * 1024);
    // A picture's header claiming 3000 x 3000 pixels (36 MB to decode).
    std::string bmp = "BM";
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i)); };
    auto put16 = [&](uint16_t v) { bmp += static_cast<char>(v), bmp += static_cast<char>(v >> 8); };
    put32(54 + 3000 * 3000 * 3), put32(0), put32(54), put32(40), put32(3000), put32(3000), put16(1), put16(24);
    put32(0), put32(0), put32(0), put32(0), put32(0), put32(0);
    Write("huge.bmp", bmp + std::string(4096, '\x40'));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((Folder / "pages" / "red.png").string())));

    const struct {
        std::string src;
        bool shown;
    } cases[] = {
        {"fifo.png", false},
        {"/dev/zero", false},
        {"/proc/self/pagemap", false},  // claims no size, reads on for ever
        {"sparse.png", false},
        {"huge.bmp", false},
        {"red.png", true},
    };
    for (const auto& c : cases) {
        Web->Navigate(Write("picture.htm", "<p>Record</p><img src=\"" + c.src + "\">"));
        EXPECT_NE(Shown().find("Record"), std::string::npos) << c.src;
        ASSERT_FALSE(opened) << "the view opened the pipe " << c.src;
        const QVariant picture = ViewOf(Web)->document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(c.src)));
        ASSERT_EQ(picture.userType(), QMetaType::QPixmap) << c.src;
        const QImage shown = qvariant_cast<QPixmap>(picture).toImage();
        EXPECT_EQ(shown == red.convertToFormat(shown.format()), c.shown) << c.src;
    }
    stop = true;
    watcher.join();
}

// The pictures of one page share 64 MB: a page that names one large picture
// under many names shows it only until that is spent, and the rest as
// missing pictures. A name that comes again costs nothing more, and the next
// page has the whole budget again.
TEST_F(Browser, APagesPicturesShareABudget) {
    QImage large(2048, 2048, QImage::Format_RGB32);  // 16 MiB decoded, a few KB as a file
    large.fill(Qt::blue);
    for (int i = 0; i < 2048; i += 7) large.setPixel(i, i, qRgb(255, 0, 0));
    ASSERT_TRUE(large.save(QString::fromStdString((Folder / "pages" / "large.png").string())));
    auto names = [](int count, int from = 0) {
        std::vector<std::string> list;
        for (int i = from; i < from + count; ++i) list.push_back("large.png?" + std::to_string(i));
        return list;
    };
    const struct {
        const char* what;
        std::vector<std::string> sources;
        size_t shown;  // the first this many show the picture, the rest are missing
    } cases[] = {
        {"300 names of one picture", names(300), 4},
        {"one name 50 times, then four more", [&] {
             std::vector<std::string> list(50, "large.png");
             for (const std::string& name : names(4, 1000)) list.push_back(name);
             return list;
         }(), 53},  // the one picture and three more make four
        {"four names on the next page", names(4, 2000), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string page = "<p>Record</p>";
        for (const std::string& source : c.sources) page += "<img src=\"" + source + "\">";
        Web->Navigate(Write("pictures.htm", page));
        EXPECT_NE(Shown().find("Record"), std::string::npos);
        QTextDocument* document = ViewOf(Web)->document();
        for (size_t i = 0; i < c.sources.size(); ++i) {
            const QVariant picture =
                document->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(c.sources[i])));
            ASSERT_EQ(picture.userType(), QMetaType::QPixmap) << c.sources[i];
            EXPECT_EQ(qvariant_cast<QPixmap>(picture).width() == 2048, i < c.shown) << c.sources[i];
        }
    }
}

TEST_F(Browser, WhatCannotBeShownGivesTheErrorPage) {
    std::filesystem::resize_file(Write("huge.htm", "<html>"), 64 * 1024 * 1024);
    QImage key(8, 8, QImage::Format_RGB32);
    key.fill(Qt::red);
    ASSERT_TRUE(key.save(QString::fromStdString((Folder / "pages" / "key.png").string())));
    QImage tall(1, 999999, QImage::Format_Grayscale8);  // 4 MB decoded, a few KB as a file
    tall.fill(0);
    ASSERT_TRUE(tall.save(QString::fromStdString((Folder / "pages" / "tall.png").string())));
    const std::string cases[] = {
        (Folder / "pages" / "missing.htm").string(),
        (Folder / "pages").string(),
        Write("plain.htm", "Just words, no markup."),
        Write("binary.htm", std::string("<html>\0\x01\x02", 9)),
        (Folder / "pages" / "huge.htm").string(),
        "http://example.invalid/page.htm",
        "javascript:alert(1)",
        // Nesting the text engine would take minutes to lay out.
        Write("tables.htm", [] {
            std::string page;
            for (int i = 0; i < 30; ++i) page += "<table><tr><td>";
            return page + "deep";
        }()),
        Write("divs.htm", [] {
            std::string page;
            for (int i = 0; i < 10000; ++i) page += "<div>";
            return page;
        }()),
        // Table tags the engine nests whatever their form: self-closed, or
        // closed at once but in an order that opens a table for each cell.
        Write("selfclosed.htm", Repeated("<table/><tr/><td/>", 22)),
        Write("closed.htm", Repeated("<tr></tr><td></td>", 30)),
        Write("captions.htm", Repeated("<caption><td>", 30)),
        // So many that reading them would take minutes already.
        Write("many.htm", Repeated("<tr/><td/>", 20000)),
        // As many pictures as take the engine seconds to read, whatever
        // they show.
        Write("pictures.htm", Repeated("<img src=\"key.png\">", 1001)),
        // Pages that a few bytes make taller than the engine's layout can
        // reach: it would never end.
        Write("padding.htm", "<table cellpadding=2147483647><tr><td>x</td></tr></table>"),
        Write("spacing.htm", "<table cellspacing=2147483647><tr><td>x</td></tr></table>"),
        Write("cellpadding.htm", "<table><tr><td style=\"padding:2147483647px\">x</td></tr></table>"),
        Write("tablemargin.htm", "<table style=\"margin-top:2147483647px\"><tr><td>x</td></tr></table>"),
        Write("margins.htm", Repeated("<p style=\"margin-top:1000000px\">x</p>", 100)),
        Write("lineheight.htm", Repeated("<p style=\"line-height:1000000%\">x</p>", 100)),
        Write("letters.htm", "<p style=\"font-size:1000px\">" + Repeated("x ", 10000) + "</p>"),
        Write("stretched.htm", Repeated("<img src=\"key.png\" width=\"9000000\"><br>", 2)),
        Write("tall.htm", [] {
            std::string page;
            for (int i = 0; i < 10; ++i) page += "<img src=\"tall.png?" + std::to_string(i) + "\"><br>";
            return page;
        }()),
    };
    for (const std::string& url : cases) {
        Web->Navigate(url);
        EXPECT_NE(Shown().find("This page cannot be displayed"), std::string::npos) << url;
        EXPECT_EQ(Web->LocationURL(), url);
    }
    // And the next good page shows again.
    Web->Navigate(Write("good.htm", "<p>Stop</p>"));
    EXPECT_EQ(Shown(), "Stop");
    // Ordinary nesting, unclosed paragraphs and list items still show.
    Web->Navigate(Write("nested.htm", "<table><tr><td><table><tr><td><ul><li>One<li>Two</ul><p>a<p>b"
                                      "<!-- <table><table><table><table><table> --></table></table>"));
    EXPECT_EQ(Shown().find("This page cannot be displayed"), std::string::npos) << Shown();
    // A large table with empty cells written self-closed.
    Web->Navigate(Write("cells.htm", "<table>" + Repeated("<tr><td>Key</td><td/><td/><td/></tr>", 100) + "</table>"));
    EXPECT_EQ(Shown().find("This page cannot be displayed"), std::string::npos) << Shown();
    // A long page of ordinary text, and one with a tall picture.
    Web->Navigate(Write("long.htm", Repeated("<p>Records the channel you are watching to a file.</p>", 3000)));
    EXPECT_EQ(Shown().find("This page cannot be displayed"), std::string::npos);
    Web->Navigate(Write("onetall.htm", "<p>Record</p><img src=\"tall.png\">"));
    EXPECT_EQ(Shown().find("This page cannot be displayed"), std::string::npos) << Shown();
}

TEST_F(Browser, NavigationThatCannotStartIsAnError) {
    EXPECT_THROW(Web->Navigate(""), EOleSysError);
    TWebBrowser loose(nullptr);
    EXPECT_THROW(loose.Navigate(Write("a.htm", "<p>x</p>")), EOleSysError);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pellumo::testing::TestWorld world("browser");
    Application->Initialize();
    return RUN_ALL_TESTS();
}
