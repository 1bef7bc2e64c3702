// TWebBrowser: which page to show and what the host wants; the widgetset
// shows it.
#include "browser/SHDocVw.h"

#include "browser/widgetset/QtBrowser.h"
#include "win32/textcodec.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tutorial page is a few kilobytes; anything far larger is not a page.
constexpr size_t kMaxPageBytes = 256 * 1024;
// Larger pictures are not loaded: a page is a short text with a few images.
constexpr size_t kMaxPictureBytes = 8 * 1024 * 1024;
// The text engine's layout takes time exponential in the nesting of tables
// and quadratic in the nesting of other elements: a page of a kilobyte
// could freeze the panel. Pages nested deeper than this are not shown.
constexpr int kMaxTableDepth = 4;
constexpr int kMaxElementDepth = 256;
// Which tags make the engine nest tables depends on their order, not only
// on their form (a cell after a self-closed row, a caption, ...), and its
// reading of such a page takes time quadratic in that nesting; the view
// measures the nesting itself, on pages with no more table tags than this.
constexpr int kMaxTableTags = 2000;
// The engine's layout of a page taller than about 8 million pixels never
// ends (its fixed-point lengths overflow): a few lengths, large pictures or
// large letters of an otherwise short page reach that. A page that may be
// taller than this is not shown; ordinary text as long as a page may be
// stays below it.
constexpr double kMaxPageHeight = 4'000'000;
// Each picture is an object inside its line, and the engine's reading of a
// page takes time quadratic in the pictures of one paragraph (2,000 take
// seconds, whatever the picture); a page with more than this is not shown.
constexpr int kMaxPictureTags = 1000;

enum class TRead { Done, Missing, NotAFile, TooLarge, Failed };

// Reads a regular file of at most Limit bytes. Nothing else is opened for
// reading (a pipe would never end, a device or a file of /proc that claims
// no size may be endless), and the limit counts the bytes as they come.
TRead ReadRegularFile(const std::string& Path, size_t Limit, std::string& Bytes) {
    Bytes.clear();
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? TRead::Missing : TRead::Failed;
    if (!S_ISREG(info.st_mode)) return TRead::NotAFile;
    if (static_cast<unsigned long long>(info.st_size) > Limit) return TRead::TooLarge;
    // Opened without waiting and looked at again: the name may have been
    // given to something else in between.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return TRead::Failed;
    TRead result = TRead::Done;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) result = TRead::NotAFile;
    char buffer[65536];
    while (result == TRead::Done) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = TRead::Failed;
        else if (n == 0) break;
        else if (Bytes.size() + static_cast<size_t>(n) > Limit) result = TRead::TooLarge;
        else Bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (result != TRead::Done) Bytes.clear();
    return result;
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

std::string ErrorPage(const std::string& reason, const std::string& location) {
    return "<html><body><h3>This page cannot be displayed</h3><p>" + reason + "</p><p><small>" +
           Escaped(location) + "</small></p></body></html>";
}

// Markup starts, after blanks (and a UTF-8 byte order mark), with '<'.
bool LooksLikeHtml(const std::string& s) {
    if (s.find('\0') != std::string::npos) return false;
    size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return i < s.size() && s[i] == '<';
}

// Elements that need no end tag (void, or closed by what follows) and so
// add no depth of their own.
bool OpensNoLevel(const std::string& name) {
    static const char* const names[] = {"area", "base", "br", "col", "colgroup", "dd", "dt", "embed", "hr", "html",
                                        "head", "body", "img", "input", "li", "link", "meta", "option", "p", "param",
                                        "source", "tbody", "td", "tfoot", "th", "thead", "tr", "wbr", "!doctype"};
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

bool IsTableTag(const std::string& name) {
    static const char* const names[] = {"table", "tr", "td", "th", "caption", "thead", "tbody", "tfoot"};
    for (const char* n : names) {
        if (name == n) return true;
    }
    return false;
}

// How deep the page's elements nest, by a linear scan of its tags (comments
// skipped), and how many table tags it has; false when more than the engine
// can read and lay out. How deep the tables nest the view measures itself
// (QtBrowser::Measure). Pictures counts the page's picture tags, up to
// where the scan stopped.
bool NestingFits(const std::string& s, int& pictures) {
    int elements = 0, tableTags = 0;
    pictures = 0;
    size_t i = 0;
    while ((i = s.find('<', i)) != std::string::npos) {
        if (s.compare(i, 4, "<!--") == 0) {
            const size_t end = s.find("-->", i + 4);
            if (end == std::string::npos) break;
            i = end + 3;
            continue;
        }
        const size_t end = s.find('>', i);
        if (end == std::string::npos) break;
        const bool closing = i + 1 < end && s[i + 1] == '/';
        size_t k = i + (closing ? 2 : 1);
        std::string name;
        while (k < end && !std::isspace(static_cast<unsigned char>(s[k])) && s[k] != '/')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[k++])));
        const bool selfClosing = s[end - 1] == '/';
        i = end + 1;
        if (!closing && IsTableTag(name) && ++tableTags > kMaxTableTags) return false;
        if (!closing && name == "img") ++pictures;
        if (name.empty() || selfClosing || OpensNoLevel(name)) continue;
        elements = std::max(0, elements + (closing ? -1 : 1));
        if (elements > kMaxElementDepth) return false;
    }
    return true;
}

}  // namespace

TWebBrowser::TWebBrowser(vcl::TComponent* AOwner) : vcl::TWidgetControl(AOwner) {
    FWidth = 300;
    FHeight = 150;
}

TWebBrowser::~TWebBrowser() { DestroyWidget(); }

void TWebBrowser::Navigate(const std::string& URL) {
    if (URL.empty()) throw vcl::EOleSysError("The parameter is incorrect", E_INVALIDARG);
    if (!Parent()) throw vcl::EOleSysError("The browser has no window to show the page in", E_FAIL);
    HandleNeeded();
    ApplyHostInfo();
    FLocationURL = URL;
    std::string path = URL;
    if (path.rfind("file://", 0) == 0) path = path.substr(7);
    if (path.find("://") != std::string::npos || path.rfind("javascript:", 0) == 0 || path.rfind("mailto:", 0) == 0) {
        // Only pages on this computer are shown; nothing is fetched or run.
        ShowPage(ErrorPage("Only pages on this computer can be shown here.", URL), "");
        return;
    }
    Load(path);
}

void TWebBrowser::Load(const std::string& Path) {
    std::string bytes;
    switch (ReadRegularFile(Path, kMaxPageBytes, bytes)) {
    case TRead::Done: break;
    case TRead::Missing: ShowPage(ErrorPage("The page was not found.", Path), ""); return;
    case TRead::NotAFile: ShowPage(ErrorPage("This is not a page.", Path), ""); return;
    case TRead::TooLarge: ShowPage(ErrorPage("The page is too large to be shown.", Path), ""); return;
    case TRead::Failed: ShowPage(ErrorPage("The page cannot be read.", Path), ""); return;
    }
    if (!LooksLikeHtml(bytes)) {
        ShowPage(ErrorPage("This file is not an HTML page.", Path), "");
        return;
    }
    // Eight-bit pages that are not UTF-8 are Windows-1252.
    const std::string html = pellumo::win32::text::ValidUtf8(bytes) ? bytes : pellumo::win32::text::FromWindows1252(bytes);
    int pictures = 0;
    const bool nestingFits = NestingFits(html, pictures);
    if (nestingFits && pictures > kMaxPictureTags) {
        ShowPage(ErrorPage("The page has too many pictures to be shown.", Path), "");
        return;
    }
    const std::string folder = vcl::ExtractFilePath(Path);
    // The view's own reading decides how deep tables nest, whatever form
    // their tags take, and how tall the page can be.
    vcl::widgetset::QtBrowser::Shape shape;
    if (nestingFits) {
        if (auto* browser = Native<vcl::widgetset::QtBrowser>()) shape = browser->Measure(html, folder);
    }
    if (!nestingFits || shape.tableDepth > kMaxTableDepth) {
        ShowPage(ErrorPage("The page is nested too deeply to be shown.", Path), "");
        return;
    }
    if (shape.heightBound > kMaxPageHeight) {
        ShowPage(ErrorPage("The page is too long to be shown.", Path), "");
        return;
    }
    ShowPage(html, folder);
}

void TWebBrowser::ShowPage(const std::string& Html, const std::string& BaseFolder) {
    FHtml = Html;
    FBaseFolder = BaseFolder;
    if (auto* browser = Native<vcl::widgetset::QtBrowser>()) browser->SetHtml(FHtml, FBaseFolder);
}

// The host's wishes, asked anew on every navigation.
void TWebBrowser::ApplyHostInfo() {
    FHostFlags = 0;
    ComPtr<IDocHostUIHandler> handler;
    if (QueryInterface(IID_IDocHostUIHandler, handler.OutVoid()) == S_OK && handler) {
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        if (handler->GetHostInfo(&info) == S_OK) FHostFlags = info.dwFlags;
    }
    ShowHostFlags();
}

void TWebBrowser::ShowHostFlags() {
    auto* browser = Native<vcl::widgetset::QtBrowser>();
    if (!browser) return;
    browser->SetScrollBars((FHostFlags & DOCHOSTUIFLAG_SCROLL_NO) == 0, (FHostFlags & DOCHOSTUIFLAG_FLAT_SCROLLBAR) != 0);
    browser->SetBorder((FHostFlags & DOCHOSTUIFLAG_NO3DBORDER) == 0);
}

// S_OK from the host means it handled the click: no menu of ours.
bool TWebBrowser::ContextMenuWanted(const POINT& ScreenPos) {
    ComPtr<IDocHostUIHandler> handler;
    if (QueryInterface(IID_IDocHostUIHandler, handler.OutVoid()) != S_OK || !handler) return true;
    POINT pos = ScreenPos;
    return handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &pos, nullptr, nullptr) != S_OK;
}

void TWebBrowser::LinkClicked(const std::string& Target) { Navigate(Target); }

HRESULT TWebBrowser::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        *ppv = static_cast<IUnknown*>(this);
    } else if (riid == IID_IDocHostUIHandler) {
        *ppv = dynamic_cast<IDocHostUIHandler*>(this);
    }
    return *ppv ? S_OK : E_NOINTERFACE;
}

ULONG TWebBrowser::AddRef() { return 1; }
ULONG TWebBrowser::Release() { return 1; }

std::unique_ptr<vcl::widgetset::NativeControl> TWebBrowser::CreateWidget() {
    auto browser = std::make_unique<vcl::widgetset::QtBrowser>(FHandle);
    browser->OnContextMenu = [this](POINT pos) { return ContextMenuWanted(pos); };
    browser->OnReadPicture = [](const std::string& path, std::string& bytes) {
        return ReadRegularFile(path, kMaxPictureBytes, bytes) == TRead::Done;
    };
    browser->OnLinkClicked = [this](const std::string& path) { LinkClicked(path); };
    return browser;
}

void TWebBrowser::InitWidget() {
    ShowHostFlags();
    Native<vcl::widgetset::QtBrowser>()->SetHtml(FHtml, FBaseFolder);
}
