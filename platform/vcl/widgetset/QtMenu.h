// The native popup menu behind TPopupMenu.
#pragma once

#include <string>
#include <vector>

namespace vcl::widgetset {

struct MenuEntry {
    std::string caption;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    int tag = -1;  // what TrackPopupMenu returns when this entry is chosen
    std::vector<MenuEntry> children;
};

// Shows the menu with its top-left corner at the screen point (moved inside
// the screen where it would leave it) and runs a loop until it closes.
// Returns the chosen entry's tag, -1 when the menu was closed without a choice.
// flat: the XP look (white, a light 24-pixel band on the left, a flat
// light-blue selection).
int TrackPopupMenu(const std::vector<MenuEntry>& entries, int x, int y, bool flat);

}  // namespace vcl::widgetset
