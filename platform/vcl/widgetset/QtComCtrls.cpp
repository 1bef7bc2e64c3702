/*
 * Builds the Qt widgets behind the list view, the page control and the track bar. Each is made in
 * its constructor, put on the host window by Attach, and left without signals when there is no
 * display. Changes the control makes run inside Applying, so the Qt signals they set off are not
 * reported back. Signals from the user reach the control's On... handlers through Report. The list
 * view keeps no texts: RowModel holds only a row count and the headers and asks the RowText
 * callback for each shown cell, so the control must announce every insert, change, removal or new
 * count as its own rows change.
 */
#include "vcl/widgetset/QtComCtrls.h"

#include "vcl/widgetset/QtNative.h"
#include "win32/driver/QtToolkit.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

namespace vcl::widgetset {

// The control's rows as Qt's model: only their number is kept here; the
// texts are asked of the control when a row is shown.
class RowModel : public QAbstractTableModel {
public:
    // The model owns the callback. The tree, as the model's Qt parent, deletes the model, so both
    // go with the widget.
    RowModel(QtListView::RowText text, QObject* parent) : QAbstractTableModel(parent), FText(std::move(text)) {}

    // A flat table: only the invisible root has rows, so no row ever shows a branch under it.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FRows; }
    int columnCount(const QModelIndex& parent) const override {
        // With no headers set there is still one column, so a list whose columns were never set
        // still shows its captions (column 0).
        return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(FHeaders.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The in-place editor asks for EditRole, so it starts from the row's current caption.
        if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
        // During the control's bulk update its rows may already differ from
        // those announced: a row it no longer has shows empty.
        const std::string* text = FText ? FText(index.row(), index.column()) : nullptr;
        return text ? QString::fromStdString(*text) : QString();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // section is checked against the header count, not columnCount, so the one column kept
        // when there are no headers has no caption.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= FHeaders.size())
            return QVariant();
        return FHeaders[section];
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        // Every cell reports itself editable. Whether an edit opens is decided by the edit
        // triggers and by CaptionDelegate, which refuses every column but the first.
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
    }

    void SetHeaders(const QStringList& headers) {
        // Worked: going from one column to three headers inserts columns 1 to 2; going from three
        // headers to none keeps one column and removes columns 1 to 2.
        const int before = columnCount(QModelIndex());
        const int after = std::max<int>(1, static_cast<int>(headers.size()));
        // Columns come and go without a reset, which would drop the selection.
        if (after > before) beginInsertColumns(QModelIndex(), before, after - 1);
        if (after < before) beginRemoveColumns(QModelIndex(), after, before - 1);
        FHeaders = headers;
        if (after > before) endInsertColumns();
        if (after < before) endRemoveColumns();
        // Captions of the columns kept through the change may differ, so every remaining section
        // is announced anew.
        emit headerDataChanged(Qt::Horizontal, 0, after - 1);
    }
    void Insert(int row) {
        // row may equal FRows, which appends; outside 0..FRows the call is dropped and the view's
        // count stays as it was.
        if (row < 0 || row > FRows) return;
        beginInsertRows(QModelIndex(), row, row);
        ++FRows;
        endInsertRows();
    }
    void Changed(int row) {
        if (row < 0 || row >= FRows) return;
        // The whole row is repainted, every column, since the callback may give new text for any
        // of them.
        emit dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
    }
    void Remove(int row) {
        if (row < 0 || row >= FRows) return;
        beginRemoveRows(QModelIndex(), row, row);
        --FRows;
        endRemoveRows();
    }
    void Reset(int rows) {
        beginResetModel();
        // A negative count is taken as zero. The reset also clears the view's selection and
        // current row.
        FRows = std::max(0, rows);
        endResetModel();
    }

private:
    QtListView::RowText FText;
    QStringList FHeaders;
    // The only row state on the Qt side. It must match the control's row count after each
    // announced change, or the callback is asked about rows the control no longer has.
    int FRows = 0;
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class NativeTree : public Forwarding<QTreeView> {
public:
    // Set by QtListView to raise OnDblClick. Only a left double click calls it, after the view's
    // own handling.
    std::function<void()> doubleClicked;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Forwarding<QTreeView>::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton && doubleClicked) doubleClicked();
    }
    // A key that comes up from the open in-place editor (Enter, which ends
    // the edit) belongs to the edit: it must not act on the list as well,
    // nor its release afterwards.
    void keyPressEvent(QKeyEvent* e) override {
        // While the editor is open the key is swallowed here, so neither the view's key handling
        // nor the forwarding to the host window runs for it.
        if (state() == QAbstractItemView::EditingState) {
            FEditorKey = e->key();
            e->accept();
            return;
        }
        // Any other key clears the remembered one, so a stale key cannot swallow a later release.
        FEditorKey = 0;
        Forwarding<QTreeView>::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (FEditorKey != 0 && e->key() == FEditorKey) {
            // Auto-repeat releases of the held key are swallowed too, but the key stays remembered
            // until the real release.
            if (!e->isAutoRepeat()) FEditorKey = 0;
            e->accept();
            return;
        }
        Forwarding<QTreeView>::keyReleaseEvent(e);
    }

private:
    int FEditorKey = 0;
};

// The in-place editor of the first column: asks the control before it opens
// and hands it the text when the edit is committed (not when cancelled); the
// control then takes the text as the row's caption.
class CaptionDelegate : public QStyledItemDelegate {
public:
    CaptionDelegate(QtListView* owner, QObject* parent) : QStyledItemDelegate(parent), FOwner(owner) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Only the caption column is edited. A null editor means no edit opens.
        if (index.column() != 0) return nullptr;
        bool allowed = true;
        // The control may refuse an edit per row. Without an OnEditing handler every row may be
        // edited.
        if (FOwner->OnEditing) allowed = FOwner->OnEditing(index.row());
        if (!allowed) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Rows as high as a list view makes them on Windows: the font's cell and
    // one pixel, so that what a form places beside them stays in line.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Worked: a font whose cell is 13 pixels gives rows 14 pixels high; the width stays Qt's.
        size.setHeight(pellumo::win32::CellHeight(option.font) + 1);
        return size;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // The model itself is never written. The text goes to the control, which updates its row
        // and announces it with UpdateRow, after which data() returns the new caption.
        if (!line || !FOwner->OnEdited) return;
        std::string text = line->text().toStdString();
        // text is a copy the handler may change. Report keeps what the handler throws out of Qt's
        // event handling.
        NativeControl::Report([&] { FOwner->OnEdited(index.row(), text); });
    }

private:
    QtListView* FOwner;
};

// The column headers, as high as Windows makes them for the list's font:
// the cell and four pixels above and below (what forms place beside a list's
// rows counts on it).
class NativeHeader : public QHeaderView {
public:
    NativeHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        // Worked: a 13-pixel cell makes a 21-pixel header.
        size.setHeight(pellumo::win32::CellHeight(font()) + 8);
        return size;
    }
};

class NativeSlider : public Forwarding<QSlider> {
public:
    NativeSlider() { setOrientation(Qt::Horizontal); }
};

}  // namespace

// ---- QtListView ---------------------------------------------------------------

QtListView::QtListView(HWND host, RowText text) : NativeControl(host) {
    // The tree is set up fully before Attach. Its model, delegate and header are made as its
    // children and go with it.
    auto* tree = new NativeTree();
    // No branch decoration, no expanding and one row height, so the tree looks and measures like a
    // flat list.
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    FModel = new RowModel(std::move(text), tree);
    tree->setModel(FModel);
    tree->setItemDelegate(new CaptionDelegate(this, tree));
    tree->setHeader(new NativeHeader(tree));
    tree->doubleClicked = [this] {
        if (OnDblClick) Report([&] { OnDblClick(); });
    };
    Attach(tree);
    // Without a display no signals are connected and Model() gives null, so every row call below
    // does nothing.
    if (!Native()) {
        FModel = nullptr;
        return;
    }
    QItemSelectionModel* selection = tree->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, [this, selection] {
        // Selection changes made by the control itself come inside Applying and are not handed
        // back.
        if (IsApplying() || !OnUserSelect) return;
        const QModelIndexList rows = selection->selectedRows();
        // -1 when the selection became empty. With single selection only one row can be selected.
        const int row = rows.isEmpty() ? -1 : rows.first().row();
        Report([&] { OnUserSelect(row); });
    });
    QObject::connect(selection, &QItemSelectionModel::currentChanged, [this](const QModelIndex& current) {
        if (IsApplying() || !OnUserFocus) return;
        // -1 when the current row was cleared, for example by a reset.
        const int row = current.isValid() ? current.row() : -1;
        Report([&] { OnUserFocus(row); });
    });
}

// Null both without a display and once the widget is gone, so callers test this rather than
// FModel.
RowModel* QtListView::Model() const { return Widget() ? FModel : nullptr; }

void QtListView::SetColumns(const std::vector<ListColumn>& columns, bool clickable) {
    auto* tree = static_cast<QTreeView*>(Widget());
    // Checking Model() covers the tree too, since there is no model without the widget.
    if (!Model()) return;
    QStringList labels;
    for (const ListColumn& c : columns) labels << Q(c.caption);
    // Inside Applying, so selection signals set off by the column change are not reported as the
    // user's.
    Applying([&] { FModel->SetHeaders(labels); });
    QHeaderView* header = tree->header();
    header->setSectionsClickable(clickable);
    // Qt does not stretch the last section; only columns marked autoSize share the spare width.
    header->setStretchLastSection(false);
    for (size_t i = 0; i < columns.size(); ++i) {
        const int section = static_cast<int>(i);
        if (columns[i].autoSize) {
            header->setSectionResizeMode(section, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(section, QHeaderView::Interactive);
            // A fixed column takes its given width, and the user may still drag it.
            tree->setColumnWidth(section, columns[i].width);
        }
    }
}

void QtListView::FontChanged() {
    // The rows and the header measure themselves again in the new font.
    if (auto* tree = static_cast<QTreeView*>(Widget())) {
        // The header takes the tree's font and is measured again, so NativeHeader's height follows
        // the new font.
        tree->header()->setFont(tree->font());
        tree->header()->updateGeometry();
        // Lays the rows out again, so CaptionDelegate's row height for the new font takes effect.
        tree->doItemsLayout();
    }
}

void QtListView::SetLook(bool gridLines, bool keepSelection) {
    auto* tree = static_cast<QTreeView*>(Widget());
    if (!tree) return;
    // A style sheet for an item's borders also takes over its selected look,
    // so that look is named again: without it the selected text is white on white.
    tree->setStyleSheet(gridLines ? QStringLiteral("QTreeView::item { border-right: 1px solid #D0D0D0;"
                                                   " border-bottom: 1px solid #D0D0D0; }"
                                                   " QTreeView::item:selected { background: palette(highlight);"
                                                   " color: palette(highlighted-text); }")
                                  : QString());
    if (keepSelection) {
        // The selection stays shown while the list has no focus.
        QPalette p = tree->palette();
        // The focused highlight colours are copied into the inactive group.
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
        tree->setPalette(p);
    }
}

void QtListView::SetEditable(bool editable) {
    auto* tree = static_cast<QTreeView*>(Widget());
    if (!tree) return;
    // An edit opens on a click on a row that is already selected, or on the platform's edit key.
    // Edit() opens one from code whatever the triggers are.
    tree->setEditTriggers(editable ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
}

void QtListView::InsertRow(int index) {
    // Each row change runs inside Applying, so the selection and current-row signals it sets off
    // do not reach the control.
    if (RowModel* model = Model()) Applying([&] { model->Insert(index); });
}

void QtListView::UpdateRow(int index) {
    if (RowModel* model = Model()) Applying([&] { model->Changed(index); });
}

void QtListView::DeleteRow(int index) {
    if (RowModel* model = Model()) Applying([&] { model->Remove(index); });
}

void QtListView::SetRowCount(int count) {
    if (RowModel* model = Model()) Applying([&] { model->Reset(count); });
}

void QtListView::SetSelected(int index) {
    auto* tree = static_cast<QTreeView*>(Widget());
    if (!Model()) return;
    Applying([&] {
        QItemSelectionModel* selection = tree->selectionModel();
        // The selection is cleared first, so an index of -1 or one past the end leaves nothing
        // selected.
        selection->clearSelection();
        const QModelIndex row = FModel->index(index, 0);
        if (row.isValid()) {
            selection->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The list scrolls only when a row was selected.
            tree->scrollTo(row);
        }
    });
}

void QtListView::SetFocused(int index) {
    auto* tree = static_cast<QTreeView*>(Widget());
    if (!Model()) return;
    // NoUpdate moves only the current row and leaves the selection alone. An invalid index clears
    // the current row.
    Applying([&] { tree->selectionModel()->setCurrentIndex(FModel->index(index, 0), QItemSelectionModel::NoUpdate); });
}

bool QtListView::Edit(int index) {
    auto* tree = static_cast<QTreeView*>(Widget());
    const QModelIndex row = Model() ? FModel->index(index, 0) : QModelIndex();
    // False without a display, for -1, and for a row past the end.
    if (!row.isValid()) return false;
    // Focus comes first, so the editor opens in a focused list. edit() goes through
    // CaptionDelegate, which may refuse.
    tree->setFocus();
    tree->edit(row);
    // The editor opens as a QLineEdit child of the view, so finding one tells whether
    // CaptionDelegate let it open.
    return tree->isPersistentEditorOpen(row) || tree->findChild<QLineEdit*>() != nullptr;
}

// ---- QtPageControl ------------------------------------------------------------

namespace {

class NativeTabs : public Forwarding<QTabWidget> {
public:
    // Set by QtPageControl to report the page area again.
    std::function<void()> laidOut;

protected:
    bool event(QEvent* e) override {
        const bool done = Forwarding<QTabWidget>::event(e);
        // Called after the base has handled the event, so the page geometry is already updated
        // when it is measured.
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest) && laidOut)
            laidOut();
        return done;
    }
};

}  // namespace

QtPageControl::QtPageControl(HWND host) : NativeControl(host) {
    auto* tabs = new NativeTabs();
    tabs->laidOut = [this] { ReportDisplayRect(); };
    Attach(tabs);
    if (!Native()) return;
    QObject::connect(tabs, &QTabWidget::currentChanged, [this](int index) {
        if (IsApplying() || !OnUserChange) return;
        Report([&] { OnUserChange(index); });
    });
}

void QtPageControl::InsertTab(int index, const std::string& caption) {
    auto* tabs = static_cast<QTabWidget*>(Widget());
    if (!tabs) return;
    // The page itself is the class library's window above this one; the
    // tab widget's page only marks its place.
    Applying([&] { tabs->insertTab(index, new QWidget(), Q(caption)); });
}

void QtPageControl::RemoveTab(int index) {
    auto* tabs = static_cast<QTabWidget*>(Widget());
    if (!tabs) return;
    Applying([&] {
        QWidget* page = tabs->widget(index);
        tabs->removeTab(index);
        // removeTab only takes the page off the tab widget; the placeholder page is deleted here,
        // after it is removed.
        delete page;
    });
}

void QtPageControl::SetTabCaption(int index, const std::string& caption) {
    if (auto* tabs = static_cast<QTabWidget*>(Widget())) tabs->setTabText(index, Q(caption));
}

void QtPageControl::SetCurrent(int index) {
    // Inside Applying, so the control's own tab change is not reported as the user's.
    if (auto* tabs = static_cast<QTabWidget*>(Widget())) Applying([&] { tabs->setCurrentIndex(index); });
}

void QtPageControl::FontChanged() {
    // Taller tabs move the pages down.
    if (auto* tabs = static_cast<QTabWidget*>(Widget())) tabs->tabBar()->setFont(tabs->font());
    // Called even without a widget; ReportDisplayRect returns at once then.
    ReportDisplayRect();
}

void QtPageControl::ReportDisplayRect() {
    auto* tabs = static_cast<QTabWidget*>(Widget());
    if (!tabs || !OnDisplayRect || tabs->count() == 0) return;
    // With no current page the first one is measured.
    QWidget* page = tabs->currentWidget() ? tabs->currentWidget() : tabs->widget(0);
    const QRect r(page->mapTo(tabs, QPoint(0, 0)), page->size());
    // A page still 0 or 1 pixel across is not laid out yet, so nothing is reported; a later
    // resize, show or layout event reports it.
    if (r.width() <= 1 || r.height() <= 1) return;
    // RECT's right and bottom lie just past the area. Worked: a page at (2, 24) of 196 by 150
    // gives {2, 24, 198, 174}.
    const RECT rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    Report([&] { OnDisplayRect(rect); });
}

// ---- QtTrackBar ---------------------------------------------------------------

QtTrackBar::QtTrackBar(HWND host) : NativeControl(host) {
    auto* slider = new NativeSlider();
    Attach(slider);
    if (!Native()) return;
    QObject::connect(slider, &QSlider::valueChanged, [this](int value) {
        // With Qt's default tracking, valueChanged also fires during a drag, so OnUserMove gets
        // each position the thumb passes.
        if (IsApplying() || !OnUserMove) return;
        Report([&] { OnUserMove(value); });
    });
    QObject::connect(slider, &QSlider::sliderPressed, [this] {
        // Not gated by Applying: only the user presses or releases the thumb.
        if (OnPressed) Report([&] { OnPressed(true); });
    });
    QObject::connect(slider, &QSlider::sliderReleased, [this] {
        if (OnPressed) Report([&] { OnPressed(false); });
    });
}

void QtTrackBar::SetRange(int min, int max) {
    // setRange may move the value into the new range; Applying keeps that move from being reported
    // as the user's.
    if (auto* s = static_cast<QSlider*>(Widget())) Applying([&] { s->setRange(min, max); });
}

void QtTrackBar::SetPosition(int position) {
    auto* s = static_cast<QSlider*>(Widget());
    // Not while the user holds the thumb: the drag wins.
    if (s && !s->isSliderDown()) Applying([&] { s->setValue(position); });
}

void QtTrackBar::SetTicks(bool ticks, int frequency) {
    auto* s = static_cast<QSlider*>(Widget());
    if (!s) return;
    s->setTickPosition(ticks ? QSlider::TicksBelow : QSlider::NoTicks);
    // An interval of 0 lets Qt choose the tick spacing from the single and page steps.
    s->setTickInterval(frequency);
}

void QtTrackBar::SetPageSize(int pageSize) {
    if (auto* s = static_cast<QSlider*>(Widget())) s->setPageStep(pageSize);
}

}  // namespace vcl::widgetset
