// The native face of TWebBrowser: a QTextBrowser that shows the HTML it is
// handed, takes its pictures only through the control's reader, and reports
// link clicks and right-clicks to the control instead of acting on them
// itself.
#pragma once

#include "vcl/widgetset/NativeControl.h"

#include <functional>
#include <string>

namespace vcl::widgetset {

class QtBrowser : public NativeControl {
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
    // Reads a picture's file (its full path) into bytes; false when refused.
    // A picture refused, or with no reader, shows as a missing picture; so
    // does one past the page's budget (64 MB of pictures, read and decoded).
    std::function<bool(const std::string& path, std::string& bytes)> OnReadPicture;

    // The view's reading of a page, without laying it out: how deep its
    // tables nest (0 for none), and a height its layout cannot exceed, its
    // lengths and pictures (read through OnReadPicture, within the page's
    // budget, as the view would) included.
    struct Shape {
        int tableDepth = 0;
        double heightBound = 0;
    };
    Shape Measure(const std::string& html, const std::string& baseFolder) const;
};

}  // namespace vcl::widgetset
