/*
 * Keeps menu items as a tree of raw child pointers, each child pointing back at its parent. A
 * popup is shown by flattening the visible items into widgetset entries. Each entry's tag is the
 * item's position in a depth-first list, so the index TrackPopupMenu returns maps back to the item
 * whose Click runs.
 */
#include "vcl/Menus.h"

#include "vcl/Forms.h"

#include "vcl/widgetset/QtMenu.h"

#include <algorithm>

namespace vcl {

// ---- TMenuItem --------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

// Deleting the last child shrinks FItems because that child's destructor calls Remove on this
// item, which is what ends the loop.
TMenuItem::~TMenuItem() {
    while (!FItems.empty()) delete FItems.back();
    if (FParent) FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) {
    if (!Item || Item == this) return;
    // An item lives in one list at a time; adding it to its current parent moves it to the end.
    if (Item->FParent) Item->FParent->Remove(Item);
    Item->FParent = this;
    FItems.push_back(Item);
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Item->FParent = nullptr;
}

void TMenuItem::Click() {
    // A disabled item ignores clicks.
    if (Enabled && OnClick) OnClick(this);
}

// ---- TPopupMenu -------------------------------------------------------------------

namespace {

std::vector<widgetset::MenuEntry> EntriesOf(const TMenuItem* item, std::vector<TMenuItem*>& shown) {
    std::vector<widgetset::MenuEntry> entries;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (!child->Visible) continue;
        widgetset::MenuEntry entry;
        entry.caption = child->Caption();
        entry.separator = child->Caption() == "-";
        entry.enabled = child->Enabled;
        entry.checked = child->Checked;
        // The parent's tag is taken before its children's. For example, A with child A1, followed
        // by B, gives A = 0, A1 = 1, B = 2. Hidden items and their whole subtrees get no tag.
        entry.tag = static_cast<int>(shown.size());
        shown.push_back(child);
        entry.children = EntriesOf(child, shown);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int X, int Y) {
    std::vector<TMenuItem*> shown;
    const std::vector<widgetset::MenuEntry> entries = EntriesOf(FItems.get(), shown);
    if (entries.empty()) return;
    const int chosen = widgetset::TrackPopupMenu(entries, X, Y, OwnerDraw);
    // The item runs once the menu is gone, as after TrackPopupMenu.
    if (chosen >= 0 && chosen < static_cast<int>(shown.size())) shown[static_cast<size_t>(chosen)]->Click();
}

}  // namespace vcl
