// The widget of the flat Office button (TOffice97Button): a QToolButton that
// paints itself, its caption laid out as DrawText lays it out, so that the
// height the control fits (by the metrics below) is the height it paints in.
#pragma once

#include "vcl/widgetset/NativeControl.h"

#include <functional>
#include <string>

namespace vcl::widgetset {

// The small picture left of the caption that tells the button's kind.
enum class Office97Glyph { None, Bullet, Bulb, Up, Down };

// Where the parts of the button lie (pixels).
namespace office97 {
inline constexpr int kMargin = 4;     // left and right of glyph and caption
inline constexpr int kGlyphSize = 11;  // the glyph's square
inline constexpr int kGlyphGap = 5;   // between glyph and caption
inline constexpr int kPadding = 3;    // above and below the taller of the two
// Where the caption starts.
inline int TextLeft(bool glyph) { return kMargin + (glyph ? kGlyphSize + kGlyphGap : 0); }
}  // namespace office97

// The button's state as the control holds it, read at every paint.
struct Office97Face {
    std::string caption;
    NativeFont font;
    NativeFont hoverFont;
    COLORREF color = 0;
    COLORREF inactiveColor = 0;
    bool office2000Look = false;
    Office97Glyph glyph = Office97Glyph::None;
    bool wordWrap = false;
    bool command = false;  // a command button: caption centred, raised in the classic look
    bool handCursor = false;
    bool tabStop = true;
};

class QtOffice97Button : public NativeControl {
public:
    explicit QtOffice97Button(HWND host);
    ~QtOffice97Button() override;
    // Takes the caption's access key ("&Next": Alt+N).
    void SetCaption(const std::string& caption);
    // Shows the state Face gives now.
    void Refresh();
    std::function<Office97Face()> Face;
    std::function<void()> OnClick;
};

}  // namespace vcl::widgetset
