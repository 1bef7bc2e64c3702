// The native widgets of the common controls: the list view (a QTreeView over
// the control's rows, with an in-place editor), the page control (QTabWidget)
// and the track bar (QSlider).
#pragma once

#include "vcl/widgetset/NativeControl.h"

#include <functional>
#include <string>
#include <vector>

namespace vcl::widgetset {

struct ListColumn {
    std::string caption;
    int width = 50;
    bool autoSize = false;
};

class RowModel;

// The list holds no rows of its own: it is told how many the control has
// and where they change, and asks the control for the texts of the rows it
// shows, so that a list of any length costs what its shown rows cost.
class QtListView : public NativeControl {
public:
    // The text of a row's column (0: the caption); nullptr where there is none.
    using RowText = std::function<const std::string*(int row, int column)>;
    QtListView(HWND host, RowText text);
    void SetColumns(const std::vector<ListColumn>& columns, bool clickable);
    void SetLook(bool gridLines, bool keepSelection);
    void SetEditable(bool editable);
    // A row came at index, the row at index changed, the row at index went.
    void InsertRow(int index);
    void UpdateRow(int index);
    void DeleteRow(int index);
    // Every row anew: the control now has count rows.
    void SetRowCount(int count);
    void SetSelected(int index);  // -1: none
    void SetFocused(int index);   // -1: none
    // Opens the editor on the row's caption; false when it could not open.
    bool Edit(int index);

    std::function<void(int)> OnUserSelect;
    std::function<void(int)> OnUserFocus;
    std::function<bool(int)> OnEditing;
    // The text committed for row index's caption: the control takes it as
    // the caption (its handler may change it first) and says so by UpdateRow.
    std::function<void(int, std::string&)> OnEdited;
    std::function<void()> OnDblClick;

protected:
    void FontChanged() override;

private:
    RowModel* Model() const;
    RowModel* FModel = nullptr;  // the widget's, gone with it
};

class QtPageControl : public NativeControl {
public:
    explicit QtPageControl(HWND host);
    void InsertTab(int index, const std::string& caption);
    void RemoveTab(int index);
    void SetTabCaption(int index, const std::string& caption);
    void SetCurrent(int index);
    std::function<void(int)> OnUserChange;
    // Where the pages lie in the control's window (left, top, right, bottom).
    std::function<void(const RECT&)> OnDisplayRect;
    void ReportDisplayRect();

protected:
    void FontChanged() override;
};

class QtTrackBar : public NativeControl {
public:
    explicit QtTrackBar(HWND host);
    void SetRange(int min, int max);
    void SetPosition(int position);
    void SetTicks(bool ticks, int frequency);
    void SetPageSize(int pageSize);
    std::function<void(int)> OnUserMove;
    std::function<void(bool)> OnPressed;
};

}  // namespace vcl::widgetset
