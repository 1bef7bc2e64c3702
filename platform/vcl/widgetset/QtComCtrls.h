// The native widgets of the common controls: the list view (QTreeWidget with
// an in-place editor), the page control (QTabWidget) and the track bar
// (QSlider).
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

// A row's texts as the list holds them, for the time of one call.
struct ListRow {
    const std::string* caption;
    const std::vector<std::string>* subItems;
};

class QtListView : public NativeControl {
public:
    explicit QtListView(HWND host);
    void SetColumns(const std::vector<ListColumn>& columns, bool clickable);
    void SetLook(bool gridLines, bool keepSelection);
    void SetEditable(bool editable);
    void InsertRow(int index, const std::string& caption, const std::vector<std::string>& subItems);
    void UpdateRow(int index, const std::string& caption, const std::vector<std::string>& subItems);
    void DeleteRow(int index);
    void Clear();
    // Every row at once, in place of the ones shown.
    void SetRows(const std::vector<ListRow>& rows);
    void SetSelected(int index);  // -1: none
    void SetFocused(int index);   // -1: none
    // Opens the editor on the row's caption; false when it could not open.
    bool Edit(int index);

    std::function<void(int)> OnUserSelect;
    std::function<void(int)> OnUserFocus;
    std::function<bool(int)> OnEditing;
    // The committed text of row index; the handler may change it.
    std::function<void(int, std::string&)> OnEdited;
    std::function<void()> OnDblClick;

protected:
    void FontChanged() override;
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
