// What the two tutorial windows share: the bubble's form settings, its
// skin picture with the window outline, and the browser with the settings
// both use (no scroll bars, 3-D border, the browser's own context menu).
#pragma once

#include "components/ShapeImage.h"
#include "keymentor/WebBrowserWithUI.h"
#include "vcl/Forms.h"

#include <cstddef>

namespace keymentor {

struct TBubbleData {
    const char* Caption;
    const char* Picture;
    const unsigned char* Mask;
    std::size_t MaskSize;
    int BrowserLeft, BrowserTop, BrowserWidth, BrowserHeight;
};

void BuildBubble(vcl::TForm* Form, const TBubbleData& Data, TWebBrowserWithUI*& WebBrowser,
                 components::TShapeImage*& ShapeImage1);

}  // namespace keymentor
