// The notification icon: the record the shell gets, the mouse on the icon
// as the shell reports it, minimize and restore, and the shell's refusals.
#include "TestComponents.h"

#include "components/TrayIcon.h"
#include "tests/support/Wait.h"
#include "vcl/Forms.h"
#include "win32/ShellApi.h"
#include "win32/icon.h"
#include "win32/window.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace components;
using namespace vcl;
using namespace pellumo::win32;
using pellumo::testing::WaitUntil;

namespace {

// Handlers and the recording popup log into this one list, which SetUp and the tests clear before
// each sequence they check.
std::vector<std::string> events;

// The test subclass reads FIconData directly and delivers mouse messages as the shell's callback
// would: message WM_USER + 1 (0x401, the record's uCallbackMessage), with the mouse message in
// lParam.
class TTestTrayIcon : public TTrayIcon {
public:
    using TTrayIcon::TTrayIcon;
    const NOTIFYICONDATA& Data() const { return FIconData; }
    LRESULT Mouse(UINT msg) { return SendMessageA(FIconData.Wnd, WM_USER + 1, 0, static_cast<LPARAM>(msg)); }
    // Whether the shell has the icon: it modifies only icons it has.
    bool Shown() {
        // The probe is a copy with no flags, so the modify changes nothing. It succeeds only when
        // the shell holds an icon with this window and id.
        NOTIFYICONDATA probe = FIconData;
        probe.uFlags = 0;
        return Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
    }
};

// The popup logs "popup" instead of opening a menu, so the order of opening and mouse events can
// be checked.
class TRecordingPopup : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    void Popup(int, int) override { events.push_back("popup"); }
};

// Any button other than left or right is named middle.
std::string ButtonName(TMouseButton b) {
    return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
}

// The title is set before the icon is made because the tip comes from it. The application window
// is shown so that Minimize has something to hide.
struct TrayIcon : ::testing::Test {
    void SetUp() override {
        events.clear();
        ::setenv("PELLUMO_TRAY", "yes", 1);
        Application->SetTitle("Pellumo FM Radio");
        Tray = new TTestTrayIcon(Application);
        Tray->OnClick = [](TObject*) { events.push_back("click"); };
        Tray->OnDblClick = [](TObject*) { events.push_back("dblclick"); };
        Tray->OnMouseDown = [](TObject*, TMouseButton b, TShiftState s, int, int) {
            // "+flag" is added when the shift state carries any button; every press in these tests
            // expects it.
            events.push_back("down " + ButtonName(b) + (s.Contains(ssLeft) || s.Contains(ssRight) || s.Contains(ssMiddle) ? "+flag" : ""));
        };
        Tray->OnMouseUp = [](TObject*, TMouseButton b, TShiftState, int, int) { events.push_back("up " + ButtonName(b)); };
        Tray->OnMouseMove = [](TObject*, TShiftState, int, int) { events.push_back("move"); };
        // A null sender is logged as "minimize?", so the checks also catch a missing sender.
        Tray->OnMinimize = [](TObject* s) { events.push_back(s == nullptr ? "minimize?" : "minimize"); };
        Tray->OnRestore = [](TObject*) { events.push_back("restore"); };
        ShowWindow(Application->Handle(), SW_SHOW);  // the program is on screen
    }
    // PELLUMO_TRAY is reset because one test sets it to "no", and a program left minimized is
    // restored for the next test.
    void TearDown() override {
        TObject::Free(Tray);
        ::setenv("PELLUMO_TRAY", "yes", 1);
        if (IsIconic(Application->Handle())) ShowWindow(Application->Handle(), SW_RESTORE);
    }
    TTestTrayIcon* Tray = nullptr;
};

}  // namespace

// 0x401 is WM_USER + 1, the message Mouse sends. The icon is not with the shell until the program
// is minimized.
TEST_F(TrayIcon, TheRecordIsTheShellsFirstFormWithTheTitleAsTip) {
    const NOTIFYICONDATA& d = Tray->Data();
    EXPECT_EQ(d.cbSize, 88u);
    EXPECT_EQ(d.uID, 0u);
    EXPECT_EQ(d.uCallbackMessage, 0x401u);
    EXPECT_EQ(d.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_STREQ(d.szTip, "Pellumo FM Radio");
    EXPECT_FALSE(Tray->Shown());
}

// szTip holds 63 characters plus the terminator, so a 70-character title keeps 63. strnlen stops
// at 64 even if no terminator is found.
TEST(TrayIconTip, ALongTitleIsCutTo63CharactersAndAnEmptyOneGivesNoTip) {
    const std::string title70(70, 'x');
    struct Case {
        std::string title;
        size_t tipLength;
        bool tipFlag;
    };
    // This test has no fixture, so each icon is built right after its title is set.
    for (const Case& c : {Case{title70, 63, true}, Case{"", 0, false}}) {
        Application->SetTitle(c.title);
        auto* tray = new TTestTrayIcon(Application);
        EXPECT_EQ(strnlen(tray->Data().szTip, 64), c.tipLength);
        EXPECT_EQ((tray->Data().uFlags & NIF_TIP) != 0, c.tipFlag);
        TObject::Free(tray);
    }
}

TEST_F(TrayIcon, AHintSetsTheTipAndAnEmptyHintClearsIt) {
    Tray->SetHint(std::string(80, 'h'));
    EXPECT_EQ(std::string(Tray->Data().szTip), std::string(63, 'h'));
    EXPECT_TRUE(Tray->Data().uFlags & NIF_TIP);
    Tray->SetHint("");
    EXPECT_FALSE(Tray->Data().uFlags & NIF_TIP);
}

// A click fires between press and release. A double-click message gives dblclick and no second
// click. A release with no press gives no click. A right press while the program shows opens no
// menu. Key and unknown messages are ignored.
TEST_F(TrayIcon, TheMouseOnTheIconGivesItsEventsInOrder) {
    struct Case {
        const char* name;
        std::vector<UINT> messages;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"click", {WM_LBUTTONDOWN, WM_LBUTTONUP}, {"down left+flag", "click", "up left"}},
        {"double click",
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         {"down left+flag", "click", "up left", "dblclick", "up left"}},
        {"release without press", {WM_LBUTTONUP}, {"up left"}},
        {"right while shown", {WM_RBUTTONDOWN, WM_RBUTTONUP}, {"down right+flag", "up right"}},
        {"middle", {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}, {"down middle+flag", "up middle", "dblclick"}},
        {"move and others", {WM_MOUSEMOVE, WM_KEYDOWN, 0x12345}, {"move"}},
    };
    // A popup is set so that the right-button case shows the menu is withheld while the program is
    // on screen.
    Tray->SetPopupMenu(new TRecordingPopup(Tray));
    for (const Case& c : cases) {
        events.clear();
        for (UINT m : c.messages) Tray->Mouse(m);
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

// Once minimized, the right press logs the press first and then opens the menu. Restore brings the
// program back for the next test.
TEST_F(TrayIcon, TheMenuOpensOnTheRightButtonOnlyWhileTheProgramIsHidden) {
    Tray->SetPopupMenu(new TRecordingPopup(Tray));
    Application->Minimize();
    events.clear();
    Tray->Mouse(WM_RBUTTONDOWN);
    EXPECT_EQ(events, (std::vector<std::string>{"down right+flag", "popup"}));
    Tray->Restore();
}

// Minimize fires OnMinimize once with a sender, hides the application window and hands the icon to
// the shell. The icon's Restore removes it again and fires OnRestore twice.
TEST_F(TrayIcon, MinimizeHidesTheProgramAndShowsTheIconAndItsRestoreFiresOnRestoreTwice) {
    Application->Minimize();
    EXPECT_EQ(events, std::vector<std::string>{"minimize"});
    EXPECT_FALSE(IsWindowVisible(Application->Handle()));
    EXPECT_TRUE(Tray->Shown());
    events.clear();
    Tray->Restore();
    EXPECT_EQ(events, (std::vector<std::string>{"restore", "restore"}));
    EXPECT_FALSE(Tray->Shown());
    EXPECT_FALSE(IsIconic(Application->Handle()));
}

// Restoring through the application instead fires OnRestore once and still removes the icon.
TEST_F(TrayIcon, TheApplicationsOwnRestoreFiresOnRestoreOnce) {
    Application->Minimize();
    events.clear();
    Application->Restore();
    EXPECT_EQ(events, std::vector<std::string>{"restore"});
    EXPECT_FALSE(Tray->Shown());
}

// AlwaysShowIcon adds the icon at once and keeps it across minimize and restore, so setting it
// again asks the shell for a second add.
TEST_F(TrayIcon, AlwaysShowIconKeepsTheIconThroughMinimizeAndRestore) {
    Tray->SetAlwaysShowIcon(true);
    EXPECT_TRUE(Tray->Shown());
    Application->Minimize();
    Tray->Restore();
    EXPECT_TRUE(Tray->Shown());
    // The shell refuses a second add of the same icon.
    try {
        Tray->SetAlwaysShowIcon(true);
        ADD_FAILURE() << "added twice";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Cannot create shell notification icon");
    }
}

// Hidden without an icon, the program could not be brought back: it stays
// an ordinary minimized window with its taskbar button.
TEST_F(TrayIcon, WithoutANotificationAreaMinimizeFailsAndLeavesTheProgramReachable) {
    ::setenv("PELLUMO_TRAY", "no", 1);
    // A visible form shows that the failed minimize hides none of the program's windows.
    auto* form = new TForm(Application);
    form->SetBounds(10, 10, 120, 60);
    form->Show();
    try {
        Application->Minimize();
        ADD_FAILURE() << "no area, yet minimized";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Cannot create shell notification icon");
    }
    // The application window ends up minimized but visible, and OnMinimize never fired.
    EXPECT_TRUE(IsWindowVisible(Application->Handle()));
    EXPECT_TRUE(IsIconic(Application->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(events.empty());
    Application->Restore();
    EXPECT_FALSE(IsIconic(form->Handle()));
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    TObject::Free(form);
}

TEST_F(TrayIcon, AnIconTheShellLostCannotBeDeletedAndTheProgramIsNotRestored) {
    // The icon is deleted behind the tray's back, so the tray's own delete inside Restore fails.
    Application->Minimize();
    NOTIFYICONDATA d = Tray->Data();
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    events.clear();
    try {
        Tray->Restore();
        ADD_FAILURE() << "deleted twice";
    } catch (const EOutOfResources& e) {
        EXPECT_EQ(e.Message(), "Cannot delete notification icon");
    }
    // The failed delete stops Restore before OnRestore fires and before the program leaves its
    // minimized state.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(IsIconic(Application->Handle()));
    // RemoveIcon and the application's Restore put things back for the next test.
    Tray->RemoveIcon();
    Application->Restore();
}

TEST_F(TrayIcon, TheEndOfTheSessionRemovesTheIcon) {
    Application->Minimize();
    ASSERT_TRUE(Tray->Shown());
    // The query is answered with 1 and leaves the icon. Only WM_ENDSESSION with wParam 1 removes
    // it; with 0 it stays.
    EXPECT_EQ(SendMessageA(Tray->Data().Wnd, WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_TRUE(Tray->Shown());
    SendMessageA(Tray->Data().Wnd, WM_ENDSESSION, 0, 0);  // the end was cancelled
    EXPECT_TRUE(Tray->Shown());
    SendMessageA(Tray->Data().Wnd, WM_ENDSESSION, 1, 0);
    EXPECT_FALSE(Tray->Shown());
    Application->Restore();
}

// A picture assigned the way a form's stored data fills it leaves the shown
// icon alone; one assigned through Icon replaces it.
TEST_F(TrayIcon, OnlyAnIconAssignedAtRunTimeChangesTheShownPicture) {
    // A 16 x 16 picture filled with one colour, so the first pixel identifies it.
    Surface pixels;
    pixels.resize(16, 16, 0xFF00FF00);
    TIcon stored;
    stored.SetHandle(CreateIconFromSurface(pixels));
    const HICON before = Tray->Data().hIcon;
    // Assigning into Icon() leaves the record's hIcon unchanged; SetIcon gives a new handle
    // showing the new picture.
    Tray->Icon()->Assign(&stored);
    EXPECT_EQ(static_cast<HICON>(Tray->Data().hIcon), before);
    Tray->SetIcon(&stored);
    const HICON after = Tray->Data().hIcon;
    EXPECT_NE(after, before);
    EXPECT_EQ(IconSurface(after)->pixels[0], 0xFF00FF00u);
    Tray->SetIcon(nullptr);  // no icon at all: an empty place
    EXPECT_EQ(static_cast<HICON>(Tray->Data().hIcon), nullptr);
}

// A new icon starts with the application's icon, shown until Icon is assigned.
TEST(TrayIconPicture, ANewIconShowsACopyOfTheApplicationsIcon) {
    // The application icon is set before the tray is made, so the tray starts from it. It is
    // cleared at the end so later icons start without one.
    Surface pixels;
    pixels.resize(16, 16, 0xFF3366CC);
    Application->Icon()->SetHandle(CreateIconFromSurface(pixels));
    auto* tray = new TTestTrayIcon(Application);
    const HICON shown = tray->Data().hIcon;
    ASSERT_NE(shown, nullptr);
    // The tray shows its own handle, different from the application's, with the same first pixel.
    EXPECT_NE(shown, Application->Icon()->Handle());
    EXPECT_EQ(IconSurface(shown)->pixels[0], 0xFF3366CCu);
    EXPECT_EQ(tray->Icon()->Width(), 16);
    TObject::Free(tray);
    Application->Icon()->SetHandle(nullptr);
}

// ---- the shell and its area --------------------------------------------------------

namespace {

// Callback messages received by the test window, in order of arrival.
std::vector<MSG> callbacks;

// Only WM_USER + 7, the callback message that Record sets, is logged; every message still goes to
// DefWindowProcA.
LRESULT CallbackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 7) callbacks.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A hidden window to receive the shell's callback messages.
HWND CallbackWindow() {
    WindowSpec spec;
    spec.className = "ShellTest";
    spec.proc = CallbackProc;
    spec.displayed = false;
    return CreateWindowFromSpec(spec);
}

// A record with a callback message and a tip but no icon flag. Callers pick the id so that records
// differ.
NOTIFYICONDATA Record(HWND w, UINT id) {
    NOTIFYICONDATA d{};
    d.cbSize = sizeof d;
    d.Wnd = w;
    d.uID = id;
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = WM_USER + 7;
    std::strcpy(d.szTip, "tip");
    return d;
}

// Returns the visible top-level widget with that object name, or null when the strip is not
// showing.
QWidget* Area() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("PellumoNotificationArea") && w->isVisible()) return w;
    return nullptr;
}

// Sends one synthetic mouse event at (x, 12) in area coordinates. A release carries no held
// buttons; a press holds its own button.
void Press(QWidget* area, QEvent::Type type, Qt::MouseButton button, int x) {
    const QPointF p(x, 12);
    QMouseEvent e(type, p, area->mapToGlobal(p), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(area, &e);
}

}  // namespace

// The shell keys icons by window and id. It refuses modify and delete of an absent icon, a second
// add of the same pair, an unexpected cbSize, a null record, a handle that is not a window, and
// any add while PELLUMO_TRAY is "no".
TEST(Shell, KeepsOneIconPerWindowAndIdAndRefusesWhatItDoesNotHave) {
    ::setenv("PELLUMO_TRAY", "yes", 1);
    HWND w = CallbackWindow();
    NOTIFYICONDATA d = Record(w, 3);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    NOTIFYICONDATA other = Record(w, 4);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &other));
    NOTIFYICONDATA bad = d;
    bad.cbSize = 504;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &bad));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    NOTIFYICONDATA noWindow = Record(MakeHandle<HWND>(0x7777), 1);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &noWindow));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &other));
    ::setenv("PELLUMO_TRAY", "no", 1);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d));
    ::setenv("PELLUMO_TRAY", "yes", 1);
    DestroyWindow(w);
}

TEST(Shell, ClicksOnTheAreaArePostedAsTheIconsCallbackMessage) {
    ::setenv("PELLUMO_TRAY", "yes", 1);
    HWND w = CallbackWindow();
    NOTIFYICONDATA d = Record(w, 9);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    QWidget* area = Area();
    ASSERT_NE(area, nullptr);
    callbacks.clear();
    // Presses at x = 12 hit the icon; the one at x = 200 is beside it and must post nothing.
    Press(area, QEvent::MouseButtonPress, Qt::LeftButton, 12);
    Press(area, QEvent::MouseButtonRelease, Qt::LeftButton, 12);
    Press(area, QEvent::MouseButtonPress, Qt::RightButton, 12);
    Press(area, QEvent::MouseButtonPress, Qt::LeftButton, 200);  // beside the icon
    // Callbacks are posted, not sent, so they arrive only when the queue is pumped.
    Application->ProcessMessages();
    ASSERT_EQ(callbacks.size(), 3u);
    // wParam carries the icon's id, 9 here, and lParam the mouse message.
    EXPECT_EQ(callbacks[0].wParam, 9u);
    EXPECT_EQ(callbacks[0].lParam, WM_LBUTTONDOWN);
    EXPECT_EQ(callbacks[1].lParam, WM_LBUTTONUP);
    EXPECT_EQ(callbacks[2].lParam, WM_RBUTTONDOWN);

    // The icon of a window that is gone goes when the mouse reaches it.
    DestroyWindow(w);
    // With its window destroyed, the icon is dropped when pressed, so the later delete finds
    // nothing.
    Press(area, QEvent::MouseButtonPress, Qt::LeftButton, 12);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &d));
}

// The strip never takes the focus, so it is never the active window, where
// alone Qt shows tips by itself: a resting mouse shows the tip of the icon
// under it all the same, the one the shell was given last.
TEST(Shell, AMouseRestingOnAnIconShowsItsTip) {
    ::setenv("PELLUMO_TRAY", "yes", 1);
    HWND w = CallbackWindow();
    NOTIFYICONDATA d = Record(w, 5);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
    // The tip is changed after the add, so the shown tip proves that the last one given is used.
    std::strcpy(d.szTip, "Pellumo FM Radio");
    d.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &d));
    QWidget* area = Area();
    ASSERT_NE(area, nullptr);
    // Another window is the active one, as on a desktop; the mouse comes as
    // the display reports it (Qt wakes tips for that alone).
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitUntil([&] {
        QApplication::processEvents();
        return other.isActiveWindow();
    }));
    // Two moves are needed, because Qt starts a tip only on movement.
    QTest::mouseMove(area->windowHandle(), QPoint(10, 12));
    QTest::mouseMove(area->windowHandle(), QPoint(12, 12));
    EXPECT_FALSE(area->isActiveWindow());
    // The area is Qt's own here, beside the recording driver: Qt's events are pumped.
    EXPECT_TRUE(WaitUntil([] {
        QApplication::processEvents();
        return QToolTip::isVisible() && QToolTip::text() == "Pellumo FM Radio";
    })) << QToolTip::text().toStdString();
    // The icon is deleted and the tip hidden so that later tests start with neither.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
    QToolTip::hideText();
    DestroyWindow(w);
}

// Popup blocks until a choice is made, so the zero-delay timer runs inside it and does the
// keyboard work.
TEST(PopupMenu, OpensAtThePointAndRunsTheChosenItem) {
    TPopupMenu menu(nullptr);
    menu.OwnerDraw = true;
    TMenuItem* restore = new TMenuItem(nullptr);
    restore->SetCaption("Restore");
    TMenuItem* exit = new TMenuItem(nullptr);
    exit->SetCaption("Exit");
    menu.Items()->Add(restore);
    menu.Items()->Add(exit);
    std::vector<std::string> clicked;
    restore->OnClick = [&](TObject* s) { clicked.push_back(s == restore ? "restore" : "?"); };
    exit->OnClick = [&](TObject* s) { clicked.push_back(s == exit ? "exit" : "?"); };
    QPoint openedAt;
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        // With no popup open the timer does nothing, and the two checks after Popup then fail.
        if (!popup) return;
        openedAt = popup->pos();
        // Two Down presses and Return choose the second item, so only Exit's handler should run.
        for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) {
            QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(popup, &e);
        }
    });
    menu.Popup(40, 30);
    EXPECT_EQ(openedAt, QPoint(40, 30));
    EXPECT_EQ(clicked, std::vector<std::string>{"exit"});
}
