// Popup menus: TMenuItem (a caption and OnClick, with sub-items) and
// TPopupMenu, shown by the widgetset's native menu at a screen point.
#pragma once

#include "vcl/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the sub-items and leaves the parent item.
    ~TMenuItem() override;

    // "-" makes a separator; "&" marks the accelerator.
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    TMenuItem* Parent() const { return FParent; }
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);

    TNotifyEvent OnClick;
    virtual void Click();

private:
    std::string FCaption;
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return FItems.get(); }
    // The flat look (white, a light band of 24 pixels on the left for icons).
    bool OwnerDraw = false;

    // Shows the menu with its top-left corner at the screen point and waits
    // until it closes; the chosen item's OnClick runs afterwards.
    virtual void Popup(int X, int Y);

private:
    std::unique_ptr<TMenuItem> FItems;
};

}  // namespace vcl
