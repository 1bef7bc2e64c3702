// The common controls: TListView (report view with columns, in-place edit of
// the captions), TPageControl with its TTabSheet pages, and TTrackBar. Each
// shows through its widgetset (QTreeView, QTabWidget, QSlider).
#pragma once

#include "vcl/StdCtrls.h"

#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TListView;
class TListItem;

class TListColumn : public TPersistent {
public:
    std::string Caption;
    int Width = 50;
    // The column takes the width the list leaves.
    bool AutoSize = false;
};

class TListColumns : public TPersistent {
public:
    explicit TListColumns(TListView* Owner) : FOwner(Owner) {}
    ~TListColumns() override;
    // The new column shows once its fields are set (the list view takes the
    // columns when its window is made, or at Update).
    TListColumn* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListColumn* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
    // Hands changed column fields to the display.
    void Update();

private:
    TListView* FOwner;
    std::vector<std::unique_ptr<TListColumn>> FItems;
};

// The sub-items of a row: the texts of the columns after the first.
class TSubItems {
public:
    explicit TSubItems(TListItem* Owner) : FOwner(Owner) {}
    int Add(std::string S);
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    void SetStrings(int Index, const std::string& S);
    void Clear();
    const std::vector<std::string>& All() const { return FItems; }

private:
    TListItem* FOwner;
    std::vector<std::string> FItems;
};

class TListItem : public TPersistent {
public:
    explicit TListItem(TListView* Owner);
    TListView* ListView() const { return FOwner; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(std::string Value);
    TSubItems* SubItems() { return &FSubItems; }
    int Index() const;
    bool Selected() const;
    void SetSelected(bool Value);
    bool Focused() const;
    void SetFocused(bool Value);
    // Opens the in-place editor on the caption (OnEditing may refuse it).
    bool EditCaption();
    // Removes the row from its list and frees it.
    void Delete();
    void* Data = nullptr;

private:
    friend class TSubItems;
    friend class TListItems;
    TListView* FOwner;
    std::string FCaption;
    TSubItems FSubItems{this};
    int FIndex = -1;  // kept by the list as rows come and go
};

class TListItems : public TPersistent {
public:
    explicit TListItems(TListView* Owner) : FOwner(Owner) {}
    ~TListItems() override;
    TListItem* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListItem* Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    // -1 when Item is not (or no longer) a row of this list; Item is only
    // compared, never read.
    int IndexOf(const TListItem* Item) const;
    void Delete(int Index);
    void Clear();
    // Between them the rows change without the display: it takes them all
    // at the last EndUpdate.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

private:
    TListView* FOwner;
    std::vector<TListItem*> FItems;
    int FUpdateCount = 0;
};

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, std::string& S)>;

// One row is selected at most. The focused row is the one the keyboard is on.
class TListView : public TWidgetControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    TListColumns* Columns() const { return FColumns.get(); }
    TListItems* Items() const { return FItems.get(); }

    TViewStyle ViewStyle = TViewStyle::vsReport;
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool Value);
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool Value);
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    // True: the captions cannot be edited in place.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool ColumnClick() const { return FColumnClick; }
    void SetColumnClick(bool Value);

    // The selected row, or nullptr.
    TListItem* Selected() const;
    void SetSelected(TListItem* Item);
    // The selected row's index, -1 for none; -1 clears the selection.
    int ItemIndex() const { return FSelectedIndex; }
    void SetItemIndex(int Value);
    TListItem* ItemFocused() const;
    void SetItemFocused(TListItem* Item);

    // OnEditing may refuse the edit; OnEdited gets the new text in S and may
    // change it: the row takes S as its caption afterwards.
    TLVEditingEvent OnEditing;
    TLVEditedEvent OnEdited;

    // From the items.
    void ItemAdded(TListItem* Item);
    void ItemChanged(TListItem* Item);
    void ItemRemoved(int Index);
    void ItemsCleared();
    void ItemsUpdated();
    void ColumnsChanged();
    bool EditItem(TListItem* Item);

    // The row's caption as edited in place: OnEdited, then the caption
    // (the widget calls this when an edit is committed).
    void EditCommitted(int Index, std::string& S);
    bool CanEdit(int Index);

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;

private:
    void ShowAllRows();
    // What the display asks for the rows it shows (column 0: the caption).
    const std::string* RowText(int Row, int Column) const;
    std::unique_ptr<TListColumns> FColumns;
    std::unique_ptr<TListItems> FItems;
    int FSelectedIndex = -1;
    int FFocusedIndex = -1;
    bool FGridLines = false;
    bool FRowSelect = false;
    bool FHideSelection = true;
    bool FReadOnly = false;
    bool FColumnClick = true;
    bool FRowsStale = false;  // rows changed during an update, not yet shown
};

class TPageControl;

// One page of a page control; its controls are its children.
class TTabSheet : public TWidgetControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TPageControl* Value);
    int PageIndex() const;

protected:
    void TextChanged() override;

private:
    TPageControl* FPageControl = nullptr;
};

class TPageControl : public TWidgetControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const { return FPages.at(static_cast<size_t>(Index)); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* Page);
    int ActivePageIndex() const { return FActive; }
    void SetActivePageIndex(int Value);
    // The shown tab: the active page's index.
    int TabIndex() const { return FActive; }
    void SetTabIndex(int Value) { SetActivePageIndex(Value); }
    // Where the pages lie (client coordinates).
    TRect DisplayRect() const { return FDisplayRect; }

    TNotifyEvent OnChange;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // From the pages.
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    void PageCaptionChanged(TTabSheet* Page);

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;

private:
    void ShowActive();
    void PlacePages();
    void UserChanged(int Index);
    void DisplayRectChanged(const TRect& Rect);
    std::vector<TTabSheet*> FPages;
    int FActive = -1;
    TRect FDisplayRect;
    bool FNativeRect = false;
};

enum class TTickStyle { tsNone, tsAuto, tsManual };

// A horizontal slider. Position changes made by the program run OnChange as
// well as those of the user; Tracked tells the user's apart.
class TTrackBar : public TWidgetControl {
public:
    explicit TTrackBar(TComponent* AOwner);
    ~TTrackBar() override;

    int Min() const { return FMin; }
    void SetMin(int Value) { SetRange(Value, FMax); }
    int Max() const { return FMax; }
    void SetMax(int Value) { SetRange(FMin, Value); }
    void SetRange(int AMin, int AMax);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Frequency() const { return FFrequency; }
    void SetFrequency(int Value);
    TTickStyle TickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle Value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int Value);
    // The user holds the thumb.
    bool Tracking() const { return FTracking; }

    TNotifyEvent OnChange;

    // From the widget: the user moved the thumb (drag, click, keys), and the
    // thumb was taken or let go.
    void UserMoved(int Value);
    void UserPressed(bool Down);

protected:
    std::unique_ptr<widgetset::NativeControl> CreateWidget() override;
    void InitWidget() override;
    virtual void Changed();
    // The user moved the thumb to Position (after Changed).
    virtual void Tracked() {}

private:
    void UpdateTicks();
    int FMin = 0;
    int FMax = 10;
    int FPosition = 0;
    int FFrequency = 1;
    int FPageSize = 2;
    TTickStyle FTickStyle = TTickStyle::tsAuto;
    bool FTracking = false;
};

}  // namespace vcl
