/*
 * TListItems owns the rows by pointer and keeps each row's index. Row, caption and sub-item
 * changes call back into TListView. The view passes inserts, updates and deletes to the
 * QtListView, or, between BeginUpdate and EndUpdate, marks the rows stale and sends the whole row
 * count at the end. The display pulls row texts through RowText, and selection and focus are kept
 * as row indices that shift when rows go. TTabSheet and TPageControl keep a two-way link: the
 * control lays the pages in its display rect and shows only the active one. Each control replays
 * its fields in InitWidget, since setters reach the widget only when it exists.
 */
#include "vcl/ComCtrls.h"

#include "vcl/widgetset/QtComCtrls.h"

#include <algorithm>

namespace vcl {

using widgetset::QtListView;
using widgetset::QtPageControl;
using widgetset::QtTrackBar;

// ---- columns and items --------------------------------------------------------------

TListColumns::~TListColumns() = default;

TListColumn* TListColumns::Add() {
    FItems.push_back(std::make_unique<TListColumn>());
    return FItems.back().get();
}

// Rebuilds the display's whole column set from the current fields.
void TListColumns::Update() { FOwner->ColumnsChanged(); }

// Returns the new sub-item's index: the third Add gives 2. The view is told only when the item
// belongs to one.
int TSubItems::Add(std::string S) {
    FItems.push_back(std::move(S));
    if (FOwner->FOwner) FOwner->FOwner->ItemChanged(FOwner);
    return Count() - 1;
}

void TSubItems::SetStrings(int Index, const std::string& S) {
    // at throws on a bad index before any notification is sent.
    FItems.at(static_cast<size_t>(Index)) = S;
    if (FOwner->FOwner) FOwner->FOwner->ItemChanged(FOwner);
}

void TSubItems::Clear() {
    FItems.clear();
    if (FOwner->FOwner) FOwner->FOwner->ItemChanged(FOwner);
}

TListItem::TListItem(TListView* Owner) : FOwner(Owner) {}

void TListItem::SetCaption(std::string Value) {
    // An unchanged caption returns early, so the row is not refreshed.
    if (Value == FCaption) return;
    FCaption = std::move(Value);
    FOwner->ItemChanged(this);
}

int TListItem::Index() const { return FIndex; }
bool TListItem::Selected() const { return FOwner->Selected() == this; }
bool TListItem::Focused() const { return FOwner->ItemFocused() == this; }

void TListItem::SetSelected(bool Value) {
    // Clearing matters only when this row is the selected one; false on another row leaves the
    // selection alone.
    if (Value) FOwner->SetSelected(this);
    else if (Selected()) FOwner->SetSelected(nullptr);
}

void TListItem::SetFocused(bool Value) {
    if (Value) FOwner->SetItemFocused(this);
    else if (Focused()) FOwner->SetItemFocused(nullptr);
}

bool TListItem::EditCaption() { return FOwner->EditItem(this); }

// The item is freed by this call, so nothing may touch it afterwards.
void TListItem::Delete() { FOwner->Items()->Delete(Index()); }

TListItems::~TListItems() {
    for (TListItem* item : FItems) delete item;
}

TListItem* TListItems::Add() {
    auto* item = new TListItem(FOwner);
    // The index is set before push_back: with 3 rows, the new row gets Count() = 3.
    item->FIndex = Count();
    FItems.push_back(item);
    // The view hears of the row once it is in the list, so RowText can already read it.
    FOwner->ItemAdded(item);
    return item;
}

int TListItems::IndexOf(const TListItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TListItems::Delete(int Index) {
    // An index out of range does nothing.
    if (Index < 0 || Index >= Count()) return;
    TListItem* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    // Later rows move up: deleting row 1 of 4 turns old rows 2 and 3 into 1 and 2.
    for (size_t i = static_cast<size_t>(Index); i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int>(i);
    // The row is out of the list before the view hears of it, and it is freed only afterwards.
    FOwner->ItemRemoved(Index);
    delete item;
}

void TListItems::Clear() {
    std::vector<TListItem*> items;
    // The swap empties FItems first, so the view sees zero rows while the old items are freed.
    items.swap(FItems);
    FOwner->ItemsCleared();
    for (TListItem* item : items) delete item;
}

void TListItems::EndUpdate() {
    // An unbalanced EndUpdate is ignored. Only the outermost one refreshes: Begin, Begin, End, End
    // calls ItemsUpdated once.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) FOwner->ItemsUpdated();
}

// ---- TListView ----------------------------------------------------------------------

TListView::TListView(TComponent* AOwner)
    : TWidgetControl(AOwner), FColumns(std::make_unique<TListColumns>(this)), FItems(std::make_unique<TListItems>(this)) {
    FWidth = 250;
    FHeight = 150;
    FColor = clWindow;
}

TListView::~TListView() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TListView::CreateWidget() {
    // The display asks for texts through RowText; the pointer it gets refers into the item's own
    // storage.
    auto list = std::make_unique<QtListView>(FHandle, [this](int row, int column) { return RowText(row, column); });
    // A user index past the current row count becomes -1.
    list->OnUserSelect = [this](int index) { FSelectedIndex = index < FItems->Count() ? index : -1; };
    list->OnUserFocus = [this](int index) { FFocusedIndex = index < FItems->Count() ? index : -1; };
    list->OnEditing = [this](int index) { return CanEdit(index); };
    list->OnEdited = [this](int index, std::string& text) { EditCommitted(index, text); };
    list->OnDblClick = [this] {
        if (OnDblClick) OnDblClick(this);
    };
    return list;
}

void TListView::InitWidget() {
    QtListView* list = Native<QtListView>();
    ColumnsChanged();
    list->SetLook(FGridLines, !FHideSelection);
    list->SetEditable(!FReadOnly);
    // Sends the row count, selection and focus kept while there was no widget.
    ShowAllRows();
}

// The display takes the new number of rows in one step, then the selection
// and focus; it asks for the texts of the rows it shows.
void TListView::ShowAllRows() {
    QtListView* list = Native<QtListView>();
    // Cleared even without a widget, since InitWidget sends all rows later.
    FRowsStale = false;
    if (!list) return;
    list->SetRowCount(FItems->Count());
    list->SetSelected(FSelectedIndex);
    list->SetFocused(FFocusedIndex);
}

const std::string* TListView::RowText(int Row, int Column) const {
    if (Row < 0 || Row >= FItems->Count() || Column < 0) return nullptr;
    TListItem* item = FItems->Item(Row);
    if (Column == 0) return &item->Caption();
    const std::vector<std::string>& subItems = item->SubItems()->All();
    // Column k reads sub-item k-1: column 2 gives SubItems[1], and a row with fewer sub-items
    // gives nullptr.
    return static_cast<size_t>(Column) <= subItems.size() ? &subItems[static_cast<size_t>(Column) - 1] : nullptr;
}

void TListView::ColumnsChanged() {
    QtListView* list = Native<QtListView>();
    if (!list) return;
    std::vector<widgetset::ListColumn> columns;
    for (int i = 0; i < FColumns->Count(); ++i) {
        const TListColumn* c = FColumns->Items(i);
        columns.push_back(widgetset::ListColumn{c->Caption, c->Width, c->AutoSize});
    }
    list->SetColumns(columns, FColumnClick);
}

void TListView::SetGridLines(bool Value) {
    FGridLines = Value;
    if (auto* list = Native<QtListView>()) list->SetLook(FGridLines, !FHideSelection);
}

void TListView::SetRowSelect(bool Value) { FRowSelect = Value; }

void TListView::SetHideSelection(bool Value) {
    FHideSelection = Value;
    if (auto* list = Native<QtListView>()) list->SetLook(FGridLines, !FHideSelection);
}

void TListView::SetReadOnly(bool Value) {
    FReadOnly = Value;
    if (auto* list = Native<QtListView>()) list->SetEditable(!Value);
}

void TListView::SetColumnClick(bool Value) {
    FColumnClick = Value;
    ColumnsChanged();
}

TListItem* TListView::Selected() const { return FSelectedIndex >= 0 ? FItems->Item(FSelectedIndex) : nullptr; }

void TListView::SetSelected(TListItem* Item) { SetItemIndex(Item ? Item->Index() : -1); }

void TListView::SetItemIndex(int Value) {
    // Anything out of range, such as -2 or Count(), becomes -1 and clears the selection.
    if (Value < -1 || Value >= FItems->Count()) Value = -1;
    FSelectedIndex = Value;
    if (auto* list = Native<QtListView>()) list->SetSelected(Value);
}

TListItem* TListView::ItemFocused() const { return FFocusedIndex >= 0 ? FItems->Item(FFocusedIndex) : nullptr; }

void TListView::SetItemFocused(TListItem* Item) {
    FFocusedIndex = Item ? Item->Index() : -1;
    if (auto* list = Native<QtListView>()) list->SetFocused(FFocusedIndex);
}

void TListView::ItemAdded(TListItem* Item) {
    // Within an update, the row is only marked stale; the display takes it at the last EndUpdate.
    if (FItems->Updating()) FRowsStale = true;
    else if (auto* list = Native<QtListView>()) list->InsertRow(Item->Index());
}

void TListView::ItemChanged(TListItem* Item) {
    const int index = Item->Index();
    // An item that is in no list has index -1 and is ignored.
    if (index < 0) return;
    if (FItems->Updating()) FRowsStale = true;
    else if (auto* list = Native<QtListView>()) list->UpdateRow(index);
}

void TListView::ItemsUpdated() {
    // The display is refreshed only when rows changed during the update.
    if (FRowsStale) ShowAllRows();
}

// Rows after the removed one move up; a removed selected or focused row
// leaves none.
void TListView::ItemRemoved(int Index) {
    // With Index 2: a selection at 4 becomes 3, one at 2 becomes -1, and one at 1 stays.
    auto shift = [Index](int& at) {
        if (at == Index) at = -1;
        else if (at > Index) --at;
    };
    shift(FSelectedIndex);
    shift(FFocusedIndex);
    if (FItems->Updating()) {
        FRowsStale = true;
    } else if (auto* list = Native<QtListView>()) {
        list->DeleteRow(Index);
        // Selection and focus are sent again, since their indices may have moved.
        list->SetSelected(FSelectedIndex);
        list->SetFocused(FFocusedIndex);
    }
}

void TListView::ItemsCleared() {
    FSelectedIndex = -1;
    FFocusedIndex = -1;
    // Both indices are cleared even within an update, because no row is left.
    if (FItems->Updating()) FRowsStale = true;
    else if (auto* list = Native<QtListView>()) list->SetRowCount(0);
}

bool TListView::CanEdit(int Index) {
    // Refused when the list is read-only or the index is stale; OnEditing may also set allow to
    // false.
    if (FReadOnly || Index < 0 || Index >= FItems->Count()) return false;
    bool allow = true;
    if (OnEditing) OnEditing(this, FItems->Item(Index), allow);
    return allow;
}

bool TListView::EditItem(TListItem* Item) {
    auto* list = Native<QtListView>();
    // Without a widget or an item, the result is false and Edit is not called.
    return list && Item && list->Edit(Item->Index());
}

void TListView::EditCommitted(int Index, std::string& S) {
    // The widget's index may no longer name a row.
    if (Index < 0 || Index >= FItems->Count()) return;
    TListItem* item = FItems->Item(Index);
    // S goes by reference, so the handler's change becomes the caption.
    if (OnEdited) OnEdited(this, item, S);
    // The handler may have removed the row.
    if (FItems->IndexOf(item) >= 0) item->SetCaption(S);
}

// ---- TTabSheet ----------------------------------------------------------------------

// A page is no stop of its own: Tab goes to its controls.
TTabSheet::TTabSheet(TComponent* AOwner) : TWidgetControl(AOwner) { TabStop = false; }

// The widget goes first; unlinking then removes this page's tab from the control.
TTabSheet::~TTabSheet() {
    DestroyWidget();
    SetPageControl(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    // The same control returns early, so the page is not removed and inserted again.
    if (Value == FPageControl) return;
    if (FPageControl) FPageControl->RemovePage(this);
    FPageControl = Value;
    SetParent(Value);
    // The page is reparented before InsertPage, which sizes it and adds its tab.
    if (Value) Value->InsertPage(this);
}

int TTabSheet::PageIndex() const {
    if (!FPageControl) return -1;
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i) == this) return i;
    return -1;
}

void TTabSheet::TextChanged() {
    TWidgetControl::TextChanged();
    if (FPageControl) FPageControl->PageCaptionChanged(this);
}

// ---- TPageControl -------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 289;
    FHeight = 193;
    // The default display rect is computed before any widget reports its own: 289×193 gives
    // (4,24)-(285,189).
    PlacePages();
}

TPageControl::~TPageControl() {
    DestroyWidget();
    // The loop goes over a copy, because SetPageControl(nullptr) calls RemovePage, which erases
    // from FPages.
    for (TTabSheet* page : std::vector<TTabSheet*>(FPages)) page->SetPageControl(nullptr);
}

std::unique_ptr<widgetset::NativeControl> TPageControl::CreateWidget() {
    auto tabs = std::make_unique<QtPageControl>(FHandle);
    tabs->OnUserChange = [this](int index) { UserChanged(index); };
    tabs->OnDisplayRect = [this](const RECT& r) { DisplayRectChanged(Rect(r.left, r.top, r.right, r.bottom)); };
    return tabs;
}

void TPageControl::InitWidget() {
    QtPageControl* tabs = Native<QtPageControl>();
    // Tabs for the pages added before the widget existed.
    for (int i = 0; i < PageCount(); ++i) tabs->InsertTab(i, FPages[static_cast<size_t>(i)]->Caption());
    tabs->SetCurrent(FActive);
    // The widget answers through OnDisplayRect, which lays out the pages.
    tabs->ReportDisplayRect();
}

TTabSheet* TPageControl::ActivePage() const { return FActive >= 0 ? FPages[static_cast<size_t>(FActive)] : nullptr; }

void TPageControl::SetActivePage(TTabSheet* Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    SetActivePageIndex(it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin()));
}

void TPageControl::SetActivePageIndex(int Value) {
    // An out-of-range value is ignored, and the active page stays.
    if (Value < -1 || Value >= PageCount()) return;
    FActive = Value;
    if (auto* tabs = Native<QtPageControl>()) tabs->SetCurrent(Value);
    ShowActive();
}

void TPageControl::UserChanged(int Index) {
    // Only the user's change runs OnChange; SetActivePageIndex does not.
    if (Index < 0 || Index >= PageCount()) return;
    FActive = Index;
    ShowActive();
    if (OnChange) OnChange(this);
}

void TPageControl::ShowActive() {
    // Exactly one page is visible, or none when FActive is -1.
    for (int i = 0; i < PageCount(); ++i) FPages[static_cast<size_t>(i)]->SetVisible(i == FActive);
}

void TPageControl::InsertPage(TTabSheet* Page) {
    FPages.push_back(Page);
    const TRect r = FDisplayRect;
    Page->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if (auto* tabs = Native<QtPageControl>()) tabs->InsertTab(PageCount() - 1, Page->Caption());
    // The first page added becomes active; later ones leave the active page as it is.
    if (FActive < 0) FActive = 0;
    ShowActive();
}

void TPageControl::RemovePage(TTabSheet* Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end()) return;
    const int index = static_cast<int>(it - FPages.begin());
    FPages.erase(it);
    if (auto* tabs = Native<QtPageControl>()) tabs->RemoveTab(index);
    // The active index is kept in range: with 3 pages and page 2 active, removing a page gives 1;
    // removing the last page gives -1.
    if (FActive >= PageCount()) FActive = PageCount() - 1;
    ShowActive();
}

void TPageControl::PageCaptionChanged(TTabSheet* Page) {
    auto it = std::find(FPages.begin(), FPages.end(), Page);
    if (it == FPages.end()) return;
    if (auto* tabs = Native<QtPageControl>()) tabs->SetTabCaption(static_cast<int>(it - FPages.begin()), Page->Caption());
}

void TPageControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWidgetControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // Once the widget has reported its own rect, size changes no longer replace it with the
    // estimate.
    if (!FNativeRect) PlacePages();
}

// Without the display's own measure: the tabs above, a thin frame around.
void TPageControl::PlacePages() {
    // std::max keeps the right edge at or past the left and the bottom at or below the top, so a
    // tiny control gives pages of zero size, never negative.
    FDisplayRect = Rect(4, 24, std::max(4, FWidth - 4), std::max(24, FHeight - 4));
    for (TTabSheet* page : FPages) page->SetBounds(FDisplayRect.Left, FDisplayRect.Top, FDisplayRect.Width(), FDisplayRect.Height());
}

void TPageControl::DisplayRectChanged(const TRect& Rect) {
    // The flag is set even for an unchanged rect, so PlacePages stops overriding it.
    FNativeRect = true;
    if (Rect == FDisplayRect) return;
    FDisplayRect = Rect;
    for (TTabSheet* page : FPages) page->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// ---- TTrackBar ----------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWidgetControl(AOwner) {
    FWidth = 150;
    FHeight = 45;
}

TTrackBar::~TTrackBar() { DestroyWidget(); }

std::unique_ptr<widgetset::NativeControl> TTrackBar::CreateWidget() {
    auto slider = std::make_unique<QtTrackBar>(FHandle);
    slider->OnUserMove = [this](int value) { UserMoved(value); };
    slider->OnPressed = [this](bool down) { UserPressed(down); };
    return slider;
}

void TTrackBar::InitWidget() {
    QtTrackBar* slider = Native<QtTrackBar>();
    // The range goes first, so the position arrives inside it.
    slider->SetRange(FMin, FMax);
    slider->SetPosition(FPosition);
    slider->SetPageSize(FPageSize);
    UpdateTicks();
}

void TTrackBar::SetRange(int AMin, int AMax) {
    FMin = AMin;
    // Max is never below Min: SetRange(5, 2) gives 5..5.
    FMax = std::max(AMin, AMax);
    if (auto* slider = Native<QtTrackBar>()) slider->SetRange(FMin, FMax);
    // Re-clamps the current position, which runs OnChange if it moved.
    SetPosition(FPosition);
}

void TTrackBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    // An unchanged position sends nothing and runs no OnChange.
    if (Value == FPosition) return;
    FPosition = Value;
    if (auto* slider = Native<QtTrackBar>()) slider->SetPosition(Value);
    Changed();
}

void TTrackBar::SetFrequency(int Value) {
    FFrequency = Value;
    UpdateTicks();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
    FTickStyle = Value;
    UpdateTicks();
}

void TTrackBar::SetPageSize(int Value) {
    FPageSize = Value;
    if (auto* slider = Native<QtTrackBar>()) slider->SetPageSize(Value);
}

void TTrackBar::UpdateTicks() {
    // Ticks show for tsAuto and tsManual alike, spaced by FFrequency.
    if (auto* slider = Native<QtTrackBar>()) slider->SetTicks(FTickStyle != TTickStyle::tsNone, FFrequency);
}

void TTrackBar::UserMoved(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    // The value is not sent back to the slider, which already shows it.
    FPosition = Value;
    Changed();
    // Tracked runs after Changed, and only for the user's moves.
    Tracked();
}

void TTrackBar::UserPressed(bool Down) { FTracking = Down; }

void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

}  // namespace vcl
