// The native controls on the Qt driver (offscreen display), driven with Qt's
// own key and mouse events as a user drives them: what the user does has to
// reach the control's state and events, and what the control shows has to be
// what it holds.
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"
#include "win32/driver/Driver.h"
#include "tests/support/Pump.h"
#include "tests/support/TestWorld.h"

#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vcl;
using pellumo::testing::Pump;
using pellumo::testing::PumpUntil;

namespace {

// The window of the core that shows a control.
QWidget* HostOf(TWinControl* control) {
    return static_cast<QWidget*>(pellumo::win32::Driver().nativeWidget(control->Handle()));
}

// The control's own Qt widget, laid on its window.
template <class W>
W* NativeOf(TWinControl* control) {
    QWidget* host = HostOf(control);
    return host ? host->findChild<W*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(Application);
        Form->SetBorderStyle(TFormBorderStyle::bsDialog);
        Form->SetCaption(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Form->SetBounds(30, 30, 420, 320);
    }
    void TearDown() override {
        TObject::Free(Form);
        Pump();
    }
    template <class T>
    T* Put(TWinControl* parent, int left, int top, int width, int height) {
        T* control = new T(Form);
        control->SetBounds(left, top, width, height);
        control->SetParent(parent);
        return control;
    }
    void ShowForm() {
        Form->Show();
        Pump();
    }

    TForm* Form = nullptr;
};

// ---- list view --------------------------------------------------------------------

// What the list shows: its rows and the text of a row's column.
int ShownRows(QTreeView* tree) { return tree->model()->rowCount(); }
std::string Shown(QTreeView* tree, int row, int column) {
    return tree->model()->index(row, column).data().toString().toStdString();
}

TListView* PresetList(TForm* form, TWinControl* parent) {
    auto* list = new TListView(form);
    list->SetBounds(10, 10, 200, 160);
    list->SetParent(parent);
    list->Columns()->Add()->Caption = "Frequency";
    list->Columns()->Update();
    for (const char* caption : {"88.0", "92.4", "103.3"}) list->Items()->Add()->SetCaption(caption);
    list->SetItemIndex(0);
    list->SetItemFocused(list->Items()->Item(0));
    return list;
}

// With grid lines, the selected row is still drawn in the selection's
// colours, so its text stays readable.
TEST_F(Widgets, TheSelectedRowOfAListWithGridLinesShowsInTheHighlight) {
    TListView* list = PresetList(Form, Form);
    list->SetGridLines(true);
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);
    const QRect row = tree->visualRect(tree->model()->index(0, 0));
    ASSERT_FALSE(row.isEmpty());
    const QImage picture = tree->viewport()->grab().toImage();
    const QColor highlight = tree->palette().color(QPalette::Active, QPalette::Highlight);
    // Near the highlight colour: the style may shade it a little.
    auto near = [&](QColor c) {
        return std::abs(c.red() - highlight.red()) < 12 && std::abs(c.green() - highlight.green()) < 12 &&
               std::abs(c.blue() - highlight.blue()) < 12;
    };
    int highlighted = 0;
    for (int x = row.left(); x < row.right(); ++x) highlighted += near(picture.pixelColor(x, row.center().y()));
    EXPECT_GT(highlighted, row.width() / 2) << picture.pixelColor(row.center()).name().toStdString();
}

TEST_F(Widgets, AnInPlaceEditCommitsOnEnterWithTheHandlersTextAndCancelsOnEscape) {
    struct Case {
        const char* name;
        bool allowEdit;
        Qt::Key closeKey;
        bool editorOpens;
        std::vector<std::string> edited;  // the texts OnEdited got
        const char* shown;                // the row's caption afterwards, in the control and on screen
        const char* listKeys;             // what reached the list's own key handler
    };
    const Case cases[] = {
        // The key that ends the edit is the editor's alone.
        {"Enter", true, Qt::Key_Return, true, {"99.1"}, "[99.1]", ""},
        {"Escape", true, Qt::Key_Escape, true, {}, "88.0", ""},
        {"refused by OnEditing", false, Qt::Key_Return, false, {}, "88.0", "\r"},
    };
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TListView* list = PresetList(Form, Form);
        std::vector<std::string> edited;
        list->OnEditing = [&](TObject*, TListItem*, bool& allow) { allow = c.allowEdit; };
        list->OnEdited = [&](TObject*, TListItem*, std::string& s) {
            edited.push_back(s);
            s = "[" + s + "]";
        };
        std::string listKeys;
        list->OnKeyPress = [&](TObject*, char& key) { listKeys += key; };
        Pump();
        auto* tree = NativeOf<QTreeView>(list);
        ASSERT_NE(tree, nullptr);

        QTest::keyClick(tree, Qt::Key_F2);
        auto* editor = tree->findChild<QLineEdit*>();
        ASSERT_EQ(editor != nullptr, c.editorOpens);
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, "99.1");
            QTest::keyClick(editor, c.closeKey);
        } else {
            QTest::keyClick(tree, c.closeKey);
        }
        Pump();
        EXPECT_EQ(listKeys, c.listKeys);
        EXPECT_EQ(edited, c.edited);
        EXPECT_EQ(list->Items()->Item(0)->Caption(), c.shown);
        EXPECT_EQ(Shown(tree, 0, 0), c.shown);
        TObject::Free(list);
    }
}

// The dialog can be closed under an open editor (by the remote control):
// the text typed so far is dropped with the list.
TEST_F(Widgets, AListFreedWhileItsEditorIsOpenReportsNothing) {
    TListView* list = PresetList(Form, Form);
    int edited = 0;
    list->OnEdited = [&](TObject*, TListItem*, std::string&) { ++edited; };
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(list->Items()->Item(0)->EditCaption());
    QTest::keyClicks(tree->findChild<QLineEdit*>(), "99.1");
    TObject::Free(list);
    Pump();
    EXPECT_EQ(edited, 0);
}

// Enter plays or tunes, Delete hides a row: the keys come to the handlers as
// posted messages, so a handler that changes the list runs outside Qt's own
// key handling.
TEST_F(Widgets, EnterAndDeleteOnTheListReachItsKeyHandlersThroughTheMessageQueue) {
    TListView* list = PresetList(Form, Form);
    std::vector<char> pressed;
    list->OnKeyPress = [&](TObject*, char& key) { pressed.push_back(key); };
    list->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        if (key == VK_DELETE && list->Selected()) list->Selected()->Delete();
    };
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);

    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(pressed.empty()) << "not inside Qt's key event";
    Pump();
    EXPECT_EQ(pressed, std::vector<char>{'\r'});

    QTest::keyClick(tree, Qt::Key_Delete);
    Pump();
    ASSERT_EQ(list->Items()->Count(), 2);
    EXPECT_EQ(list->Items()->Item(0)->Caption(), "92.4");
    EXPECT_EQ(ShownRows(tree), 2);
    EXPECT_EQ(Shown(tree, 0, 0), "92.4");
}

// Rows come and go at the start, in the middle and at the end, one by one
// and in a bulk update: every row knows its index, the selection and focus
// move with their rows, and the display shows the rows the list holds (during
// an update it keeps showing the old ones).
TEST_F(Widgets, RowIndicesSelectionAndShownRowsStayRightThroughAddsDeletesAndUpdates) {
    TListView* list = PresetList(Form, Form);
    list->Columns()->Add()->Caption = "Date";
    list->Columns()->Update();
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);
    TListItems* items = list->Items();
    int added = 0;
    auto add = [&] {
        TListItem* item = items->Add();
        item->SetCaption("r" + std::to_string(added));
        item->SubItems()->Add("d" + std::to_string(added++));
        return item;
    };
    auto expectShown = [&](const std::string& step) {
        for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(items->Item(i)->Index(), i) << step;
        ASSERT_EQ(ShownRows(tree), items->Count()) << step;
        for (int i = 0; i < items->Count(); ++i) {
            EXPECT_EQ(Shown(tree, i, 0), items->Item(i)->Caption()) << step << " row " << i;
            EXPECT_EQ(Shown(tree, i, 1), items->Item(i)->SubItems()->Strings(0)) << step;
        }
        const QModelIndexList selected = tree->selectionModel()->selectedRows();
        EXPECT_EQ(selected.isEmpty() ? -1 : selected.first().row(), list->ItemIndex()) << step;
        EXPECT_EQ(tree->currentIndex().isValid() ? tree->currentIndex().row() : -1,
                  list->ItemFocused() ? list->ItemFocused()->Index() : -1)
            << step;
    };
    items->Clear();
    for (int i = 0; i < 8; ++i) add();
    TListItem* chosen = items->Item(5);
    chosen->SetSelected(true);
    chosen->SetFocused(true);
    expectShown("added");

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"first deleted", [&] { items->Delete(0); }},
        {"middle deleted", [&] { items->Item(2)->Delete(); }},
        {"last deleted", [&] { items->Delete(items->Count() - 1); }},
        {"added after deletes", [&] { add()->SetCaption("late"); }},
        {"row before the selection renamed", [&] { items->Item(1)->SetCaption("renamed"); }},
        {"bulk: cleared, refilled, thinned, selected", [&] {
             items->BeginUpdate();
             items->Clear();
             for (int i = 0; i < 50; ++i) add();
             items->BeginUpdate();
             for (int i = 0; i < 10; ++i) items->Delete(i * 3);
             items->EndUpdate();
             EXPECT_EQ(ShownRows(tree), 6) << "shown during the update";
             items->Item(7)->SubItems()->SetStrings(0, "changed");
             items->Item(20)->SetSelected(true);
             items->Item(21)->SetFocused(true);
             items->EndUpdate();
         }},
        {"selected row deleted after the update", [&] { list->Selected()->Delete(); }},
    };
    for (const auto& [step, act] : steps) {
        act();
        expectShown(step);
    }
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->ItemFocused()->Index(), 20);
}

// The list asks the control for the rows it shows: far down a long list the
// rows on screen are the control's, the control's selection is shown there,
// and what the user selects with the keys is the control's selection.
TEST_F(Widgets, ALongListShowsAndSelectsTheControlsRowsWhereverItIsScrolled) {
    TListView* list = PresetList(Form, Form);
    list->Columns()->Add()->Caption = "Date";
    list->Columns()->Update();
    TListItems* items = list->Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < 20000; ++i) {
        TListItem* item = items->Add();
        item->SetCaption("r" + std::to_string(i));
        item->SubItems()->Add("d" + std::to_string(i));
    }
    items->Item(15000)->SetSelected(true);
    items->Item(15000)->SetFocused(true);
    items->EndUpdate();
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(ShownRows(tree), 20000);

    auto expectOnScreen = [&](int row, const std::string& step) {
        const QModelIndex at = tree->model()->index(row, 0);
        EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualRect(at))) << step;
        EXPECT_EQ(tree->selectionModel()->selectedRows(), QModelIndexList{at}) << step;
        // Every row on screen shows the texts of the control's row.
        for (int y = 1; y < tree->viewport()->height(); y += 4) {
            const QModelIndex shown = tree->indexAt(QPoint(5, y));
            if (!shown.isValid()) continue;
            ASSERT_EQ(Shown(tree, shown.row(), 0), items->Item(shown.row())->Caption()) << step;
            ASSERT_EQ(Shown(tree, shown.row(), 1), items->Item(shown.row())->SubItems()->Strings(0)) << step;
        }
    };
    expectOnScreen(15000, "selected by the control");

    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    Pump();
    EXPECT_EQ(list->ItemIndex(), 15001);
    EXPECT_EQ(list->ItemFocused(), items->Item(15001));
    expectOnScreen(15001, "Down");

    QTest::keyClick(tree, Qt::Key_End);
    Pump();
    EXPECT_EQ(list->ItemIndex(), 19999);
    expectOnScreen(19999, "End");

    // A row changed and a row removed far down show at once.
    items->Item(19998)->SetCaption("renamed");
    EXPECT_EQ(Shown(tree, 19998, 0), "renamed");
    list->Selected()->Delete();
    EXPECT_EQ(ShownRows(tree), 19999);
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
}

// ---- track bar ----------------------------------------------------------------------

TEST_F(Widgets, ATrackBarMovedByTheUserReportsItsNewPosition) {
    auto* bar = Put<TTrackBar>(Form, 10, 10, 300, 30);
    bar->SetRange(0, 100);
    bar->SetPosition(40);
    std::vector<int> changes;
    bar->OnChange = [&](TObject* sender) { changes.push_back(static_cast<TTrackBar*>(sender)->Position()); };
    ShowForm();
    auto* slider = NativeOf<QSlider>(bar);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 40);

    QTest::keyClick(slider, Qt::Key_End);
    QTest::keyClick(slider, Qt::Key_Home);
    Pump();
    EXPECT_EQ(changes, (std::vector<int>{100, 0}));
    EXPECT_EQ(bar->Position(), 0);

    // The program's own move shows on the slider.
    bar->SetPosition(70);
    EXPECT_EQ(slider->value(), 70);
}

// ---- page control -------------------------------------------------------------------

TEST_F(Widgets, AClickOnATabShowsItsPageAndRunsOnChange) {
    auto* pages = Put<TPageControl>(Form, 10, 10, 380, 260);
    TTabSheet* sheets[2];
    const char* captions[2] = {"Memo", "PlayList"};
    for (int i = 0; i < 2; ++i) {
        sheets[i] = new TTabSheet(Form);
        sheets[i]->SetCaption(captions[i]);
        sheets[i]->SetPageControl(pages);
        Put<TButton>(sheets[i], 10, 10, 75, 25)->SetCaption(captions[i]);
    }
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    auto* tabBar = NativeOf<QTabWidget>(pages)->findChild<QTabBar*>();
    ASSERT_NE(tabBar, nullptr);
    ASSERT_EQ(tabBar->count(), 2);
    EXPECT_TRUE(HostOf(sheets[0])->isVisible());
    EXPECT_FALSE(HostOf(sheets[1])->isVisible());

    QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(1).center());
    Pump();
    EXPECT_EQ(pages->ActivePage(), sheets[1]);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(HostOf(sheets[0])->isVisible());
    EXPECT_TRUE(HostOf(sheets[1])->isVisible());

    // The program's own switch shows on the tabs and is no change by the user.
    pages->SetActivePageIndex(0);
    Pump();
    EXPECT_EQ(tabBar->currentIndex(), 0);
    EXPECT_TRUE(HostOf(sheets[0])->isVisible());
    EXPECT_FALSE(HostOf(sheets[1])->isVisible());
    EXPECT_EQ(changes, 1);
}

// ---- edit and button ---------------------------------------------------------------

TEST_F(Widgets, TextTypedIntoAnEditIsItsTextAndReachesItsHandlers) {
    auto* edit = Put<TEdit>(Form, 10, 10, 200, 24);
    int changes = 0;
    std::string pressed;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->OnKeyPress = [&](TObject*, char& key) { pressed += key; };
    ShowForm();
    auto* line = NativeOf<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);

    QTest::keyClicks(line, "103.3");
    Pump();
    EXPECT_EQ(edit->Text(), "103.3");
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(pressed, "103.3");

    edit->SetText("C:\\Records\\");
    EXPECT_EQ(line->text().toStdString(), "C:\\Records\\");
}

// A disabled button takes no click, whether it was disabled before its window
// was made or after.
TEST_F(Widgets, AButtonClickRunsOnClickOnlyWhileTheButtonIsEnabled) {
    struct Case {
        const char* name;
        bool disableBefore, disableAfter;
        int clicks;
    };
    const Case cases[] = {
        {"enabled", false, false, 1},
        {"disabled before its window", true, false, 0},
        {"disabled on screen", false, true, 0},
    };
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = new TButton(Form);
        button->SetCaption("OK");
        button->SetBounds(10, 10, 75, 25);
        if (c.disableBefore) button->SetEnabled(false);
        button->SetParent(Form);
        if (c.disableAfter) button->SetEnabled(false);
        int clicks = 0;
        button->OnClick = [&](TObject*) { ++clicks; };
        Pump();
        auto* push = NativeOf<QPushButton>(button);
        ASSERT_NE(push, nullptr);
        QTest::mouseClick(push, Qt::LeftButton);
        Pump();
        EXPECT_EQ(clicks, c.clicks);
        TObject::Free(button);
    }
}

// ---- tab order ---------------------------------------------------------------------

// Whether Qt's keyboard focus is in the control's window.
bool HasFocus(TWinControl* control) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == HostOf(control)) return true;
    return false;
}

// Tab and Shift+Tab typed into whatever has the focus walk the form's
// controls by TabOrder within each parent, a group's controls at the group's
// place (the group no stop itself), past hidden, disabled and TabStop=False ones (and those on a hidden
// panel), around the end; from a memo too, which types no tab.
TEST_F(Widgets, TabAndShiftTabWalkTheControlsInTabOrder) {
    auto* last = Put<TButton>(Form, 10, 250, 75, 25);
    last->TabOrder = 4;
    auto* memo = Put<TMemo>(Form, 100, 10, 150, 40);
    memo->TabOrder = 2;
    auto* panel = Put<TGroupBox>(Form, 10, 60, 300, 120);
    panel->TabOrder = 1;
    auto* hidden = Put<TButton>(panel, 10, 70, 75, 25);
    hidden->SetVisible(false);
    auto* second = Put<TButton>(panel, 10, 10, 75, 25);
    second->TabOrder = 1;
    auto* first = Put<TButton>(panel, 100, 10, 75, 25);
    auto* disabled = Put<TButton>(panel, 190, 10, 75, 25);
    disabled->TabOrder = 1;
    disabled->SetEnabled(false);
    auto* hiddenPanel = Put<TPanel>(panel, 10, 40, 200, 30);
    hiddenPanel->TabOrder = 1;
    auto* onHiddenPanel = Put<TButton>(hiddenPanel, 0, 0, 75, 25);
    hiddenPanel->SetVisible(false);
    auto* noStop = Put<TButton>(Form, 100, 250, 75, 25);
    noStop->TabOrder = 3;
    noStop->TabStop = false;
    auto* edit = Put<TEdit>(Form, 10, 10, 80, 21);
    (void)onHiddenPanel;
    ShowForm();
    QWidget* window = HostOf(Form);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(PumpUntil([&] { return window->isActiveWindow(); }));

    // From the form itself (nothing focused yet) Tab starts at the first.
    window->setFocus();
    const struct {
        bool back;
        TWinControl* to;
    } steps[] = {{false, edit}, {false, first}, {false, second}, {false, memo}, {false, last}, {false, edit},
                 {true, last},  {true, memo},   {true, second},  {true, first}, {true, edit}};
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, step.back ? Qt::Key_Backtab : Qt::Key_Tab, step.back ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_TRUE(PumpUntil([&] { return HasFocus(step.to); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
            << (Form->ActiveControl() == step.to) << " from " << from->metaObject()->className();
        EXPECT_EQ(Form->ActiveControl(), step.to);
    }
    EXPECT_EQ(memo->Text(), "") << "Tab in the memo types nothing";

    // What comes back is visited again; a TabOrder changed on screen counts.
    hidden->SetVisible(true);
    hidden->TabOrder = -1;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(PumpUntil([&] { return HasFocus(hidden); }));
}

// ---- folder chooser -------------------------------------------------------------

// The chooser opens at the folder it is given, or, where that folder is not
// made yet or its name is not UTF-8 (which the chooser cannot name), at its
// nearest folder that is and can be, and for a relative name with no such
// folder, at the working folder; cancelled, the folder asked for stays.
TEST(FolderChooser, OpensAtTheNearestFolderThatExists) {
    pellumo::testing::TempFolder root("chooser");
    const std::string made = root.Path() + "/made";
    std::filesystem::create_directories(made);
    const std::string latin1 = root.Path() + "/caf\xFC";
    std::filesystem::create_directories(latin1 + "/inner");
    // Qt's dialog opens where the last one was when it does not know a
    // folder: the folders not made yet come first, with none before them,
    // and each of the others follows one that opened elsewhere.
    const std::pair<std::string, std::string> cases[] = {
        {made + "/not/yet/", made},
        {root.Path() + "/none", root.Path()},
        {made, made},
        {made + "/", made},
        {latin1 + "/inner/", root.Path()},
        {"not-made-" + std::to_string(::getpid()) + "/yet/", std::filesystem::current_path().string()}};
    for (const auto& [asked, opened] : cases) {
        SCOPED_TRACE(asked);
        std::string shown;
        QTimer look;  // once the chooser is up
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            look.stop();
            shown = dialog->directory().absolutePath().toStdString();
            dialog->reject();
        });
        look.start(10);
        std::string folder = asked;
        EXPECT_FALSE(SelectDirectory(folder, TSelectDirOpts{}, 0));
        EXPECT_EQ(shown, opened);
        EXPECT_EQ(folder, asked);
    }
}

// ---- fonts -------------------------------------------------------------------------

// Font.Size and Height convert at 96 dots per inch, as on Windows.
TEST(Fonts, SizeAndHeightConvertAt96DotsPerInch) {
    const struct {
        int size, height;
    } cases[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}};
    for (const auto& c : cases) {
        TFont font;
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size << " points";
        font.SetHeight(c.height);
        EXPECT_EQ(font.Size(), c.size) << "height " << c.height;
    }
}

// A control without a font of its own draws in its parent's, down the chain
// from the form, and follows it; one with its own keeps it. The Windows
// faces come out as the installed faces of the same metrics, in every part
// of the native widget (the list's header, the tabs).
TEST_F(Widgets, NativeControlsDrawInTheirControlsFontOrTheirParentsDownTheChain) {
    Form->Font()->SetName("MS Sans Serif");
    Form->Font()->SetHeight(-11);
    auto* pages = Put<TPageControl>(Form, 10, 10, 400, 300);
    auto* page = new TTabSheet(Form);
    page->SetCaption("Memo");
    page->SetPageControl(pages);
    auto* group = Put<TGroupBox>(page, 10, 10, 300, 200);
    group->SetCaption(" Frame ");
    auto* button = Put<TButton>(group, 10, 20, 75, 25);
    button->SetCaption("OK");
    auto* list = new TListView(Form);
    list->Font()->SetName("Arial");
    list->Font()->SetHeight(-16);
    list->SetBounds(100, 20, 150, 150);
    list->SetParent(group);
    list->Columns()->Add()->Caption = "Frequency";
    list->Columns()->Update();
    ShowForm();
    auto font = [](QWidget* w) {
        EXPECT_NE(w, nullptr);
        return w ? w->font().family().toStdString() + " " + std::to_string(w->font().pixelSize()) : std::string();
    };
    auto* tabs = NativeOf<QTabWidget>(pages);
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(button->ParentFont());
    EXPECT_FALSE(list->ParentFont());
    EXPECT_EQ(font(tabs->tabBar()), "Liberation Sans 11");
    EXPECT_EQ(font(NativeOf<QGroupBox>(group)), "Liberation Sans 11");
    EXPECT_EQ(font(NativeOf<QPushButton>(button)), "Liberation Sans 11");
    EXPECT_EQ(font(tree->header()), "Liberation Sans 16");
    EXPECT_EQ(font(tree), "Liberation Sans 16");

    Form->Font()->SetName("Times New Roman");
    Form->Font()->SetHeight(-13);
    Pump();
    EXPECT_EQ(font(tabs->tabBar()), "Liberation Serif 13");
    EXPECT_EQ(font(NativeOf<QPushButton>(button)), "Liberation Serif 13");
    EXPECT_EQ(font(tree), "Liberation Sans 16");
}

// Rows as high as Windows makes them for the font (Arial 16 pixels: a cell
// of 18 and one pixel; the header the cell and eight), so labels a form puts
// beside them stay in line.
TEST_F(Widgets, ListRowsAndHeaderAreAsHighAsOnWindowsForTheFont) {
    TListView* list = PresetList(Form, Form);
    list->Font()->SetName("Arial");
    list->Font()->SetHeight(-16);
    list->SetGridLines(true);
    ShowForm();
    auto* tree = NativeOf<QTreeView>(list);
    ASSERT_NE(tree, nullptr);
    const QRect first = tree->visualRect(tree->model()->index(0, 0));
    const QRect second = tree->visualRect(tree->model()->index(1, 0));
    EXPECT_EQ(first.height(), 19);
    EXPECT_EQ(second.top() - first.top(), 19);
    EXPECT_EQ(tree->header()->height(), 26);
}

// A disabled speed button shows its glyph embossed (button shadow over
// button highlight) and none of its own colour; an enabled one shows the glyph.
TEST_F(Widgets, ADisabledSpeedButtonShowsItsGlyphEmbossedAndAnEnabledOneDoesNot) {
    auto* button = Put<TSpeedButton>(Form, 10, 10, 49, 33);
    TBitmap* glyph = button->Glyph();
    glyph->SetSize(16, 16);
    glyph->Canvas()->Brush()->SetColor(0xFF00FF);  // see-through
    glyph->Canvas()->FillRect(Rect(0, 0, 16, 16));
    glyph->Canvas()->Brush()->SetColor(0x0000C0);  // dark red
    glyph->Canvas()->FillRect(Rect(4, 4, 12, 12));
    ShowForm();
    auto* tool = NativeOf<QToolButton>(button);
    ASSERT_NE(tool, nullptr);
    auto count = [&](QRgb colour) {
        const QImage picture = tool->grab().toImage();
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    EXPECT_EQ(count(qRgb(192, 0, 0)), 64);
    button->SetEnabled(false);
    Pump();
    EXPECT_EQ(count(qRgb(192, 0, 0)), 0);
    EXPECT_EQ(count(qRgb(128, 128, 128)), 64);
    EXPECT_GE(count(qRgb(255, 255, 255)), 15);
    button->SetEnabled(true);
    Pump();
    EXPECT_EQ(count(qRgb(192, 0, 0)), 64);
}

// A button with a glyph shows the glyph beside its caption, whether the
// glyph was drawn before the button was shown or after; its see-through
// colour shows nothing.
TEST_F(Widgets, ABitButtonShowsItsGlyphBesideItsCaption) {
    for (const bool drawnBefore : {true, false}) {
        SCOPED_TRACE(drawnBefore ? "drawn before showing" : "drawn after showing");
        auto* button = Put<TBitBtn>(Form, 10, 10, 113, 33);
        button->SetCaption("OK");
        auto draw = [&] {
            TBitmap* glyph = button->Glyph();
            glyph->SetSize(16, 16);
            glyph->Canvas()->Brush()->SetColor(0xFF00FF);  // see-through
            glyph->Canvas()->FillRect(Rect(0, 0, 16, 16));
            glyph->Canvas()->Brush()->SetColor(0x00C000);  // green
            glyph->Canvas()->FillRect(Rect(4, 4, 12, 12));
        };
        if (drawnBefore) draw();
        ShowForm();
        if (!drawnBefore) {
            draw();
            Pump();
        }
        auto* push = NativeOf<QPushButton>(button);
        ASSERT_NE(push, nullptr);
        EXPECT_EQ(push->text(), "OK");
        const QImage picture = push->grab().toImage();
        int green = 0, keyed = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                green += (picture.pixel(x, y) & 0xFFFFFF) == 0x00C000;
                keyed += (picture.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
            }
        EXPECT_EQ(green, 64);
        EXPECT_EQ(keyed, 0);
        TObject::Free(button);
    }
}

// ---- right to left ----------------------------------------------------------------

// Labels and check boxes take their parent's BiDiMode down the chain: right
// to left, a label's text stands at its right edge and a check box has its
// box at the right with the text left of it. A control given its own mode
// keeps it.
TEST_F(Widgets, LabelsAndCheckBoxesFollowTheirParentsBiDiMode) {
    Form->Font()->SetHeight(-11);
    auto* panel = Put<TPanel>(Form, 0, 0, 420, 320);
    panel->SetBevelOuter(TBevelCut::bvNone);
    auto* label = new TLabel(Form);
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 200, 20);
    label->SetCaption("Hi");
    label->SetParent(panel);
    auto* own = new TLabel(Form);
    own->SetAutoSize(false);
    own->SetBounds(10, 40, 200, 20);
    own->SetCaption("Hi");
    own->SetBiDiMode(TBiDiMode::bdLeftToRight);
    own->SetParent(panel);
    auto* box = Put<TCheckBox>(panel, 10, 70, 200, 17);
    box->SetCaption("On");
    ShowForm();
    // The columns, inside Rect, that hold something other than the
    // background (text, the box).
    const auto ink = [&](const TRect& Rect) {
        const QImage picture = HostOf(Form)->grab().toImage();
        const int background = qGray(picture.pixel(0, picture.height() - 1));
        std::pair<int, int> span{Rect.Width(), -1};
        for (int y = Rect.Top; y < Rect.Bottom; ++y)
            for (int x = Rect.Left; x < Rect.Right; ++x)
                if (std::abs(qGray(picture.pixel(x, y)) - background) > 40) span = {std::min(span.first, x - Rect.Left), std::max(span.second, x - Rect.Left)};
        return span;
    };
    const auto labelInk = [&](TLabel* l) { return ink(l->BoundsRect()); };
    const auto boxInk = [&] { return ink(box->BoundsRect()); };
    EXPECT_LT(labelInk(label).second, 50);
    EXPECT_LT(boxInk().first, 5);
    EXPECT_LT(boxInk().second, 100);

    Form->SetBiDiMode(TBiDiMode::bdRightToLeft);
    Pump();
    EXPECT_TRUE(label->UseRightToLeftAlignment()) << "through the panel";
    EXPECT_TRUE(box->UseRightToLeftAlignment());
    EXPECT_FALSE(own->ParentBiDiMode());
    EXPECT_GT(labelInk(label).first, 150) << "text at the right edge";
    EXPECT_GT(labelInk(label).second, 190);
    EXPECT_LT(labelInk(own).second, 50) << "its own mode";
    EXPECT_GT(boxInk().first, 100) << "box and text at the right";
    EXPECT_GT(boxInk().second, 190);

    Form->SetBiDiMode(TBiDiMode::bdLeftToRight);
    Pump();
    EXPECT_LT(labelInk(label).second, 50);
    EXPECT_LT(boxInk().first, 5);
}

// ---- windows of the children -------------------------------------------------------

// A panel on a panel is on screen once its form is, without anyone asking for
// its window.
TEST_F(Widgets, WindowedChildrenGetTheirWindowsWithTheirParents) {
    auto* outer = new TPanel(Form);
    outer->SetBounds(10, 10, 200, 150);
    outer->SetParent(Form);
    auto* inner = new TPanel(Form);
    inner->SetBounds(10, 10, 100, 80);
    inner->SetParent(outer);
    ShowForm();
    ASSERT_TRUE(inner->HandleAllocated());
    EXPECT_TRUE(IsWindowVisible(inner->Handle()));
    EXPECT_TRUE(HostOf(inner)->isVisible());
}

}  // namespace

// ---- painting ----------------------------------------------------------------------

// A window repainted around a child (the update region is then several
// rectangles) shows its new colour everywhere outside the child: no band of
// the old picture stays behind.
TEST_F(Widgets, AWindowRepaintedAroundAChildShowsItsNewPictureEverywhere) {
    Form->SetColor(clBlue);
    auto* panel = Put<TPanel>(Form, 120, 90, 100, 60);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clRed);
    ShowForm();
    Form->SetColor(clLime);
    QWidget* host = HostOf(Form);
    ASSERT_NE(host, nullptr);
    const QRect child(120, 90, 100, 60);
    int wrong = -1;
    PumpUntil([&] {
        const QImage picture = host->grab().toImage();
        wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                wrong += picture.pixel(x, y) != (child.contains(x, y) ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
        return wrong == 0;
    });
    EXPECT_EQ(wrong, 0);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pellumo::testing::TestWorld world("vcl-controls");
    Application->Initialize();  // the Qt driver
    return RUN_ALL_TESTS();
}
