// The FM skin's artwork, drawn with QPainter. Every picture the window
// copies from is cut out of a whole skin drawn in one look, so that a piece
// lines up with the skin around it wherever it is pasted.
#pragma once

#include <QImage>

namespace fmskin {

enum class Look { Normal, Hover, Pressed, Disabled };
enum class Keypad { Memo, Num };
enum class StateIcon { Receive, Record, Search };
enum class ModeIcon { Memo, Num, SetMemo };

// The whole 400 x 120 skin with every button in the given look. Disabled
// greys only the buttons that can be greyed (transport row and keypad keys)
// and leaves the others normal.
QImage drawSkin(Look look, Keypad keypad, bool muted);

QImage drawVolumeBar(bool full);    // 17 x 43
QImage drawStateIcon(StateIcon icon);  // 14 x 11
QImage drawModeIcon(ModeIcon icon);    // 11 x 11, set-memo 14 x 11
QImage drawAppIcon(int size);          // square, with alpha
QImage drawAboutIcon();                // 32 x 32, with alpha

}  // namespace fmskin
