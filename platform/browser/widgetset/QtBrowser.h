// The native face of TWebBrowser: a QTextBrowser that shows the HTML it is
// handed, loads images only from local files, and reports link clicks and
// right-clicks to the control instead of acting on them itself.
#pragma once

#include "vcl/widgetset/QtControl.h"

#include <functional>
#include <string>

namespace vcl::widgetset {

class QtBrowser : public QtControl {
public:
    explicit QtBrowser(HWND host);
    // Relative images and links are taken from baseFolder ("" for none).
    void SetHtml(const std::string& html, const std::string& baseFolder);
    void SetScrollBars(bool shown, bool flat);
    void SetBorder(bool border);
    // A right-click at a screen point: true lets the browser show its own menu.
    std::function<bool(POINT screenPos)> OnContextMenu;
    // A link to a local file was clicked (the file's full path).
    std::function<void(const std::string& path)> OnLinkClicked;
};

}  // namespace vcl::widgetset
