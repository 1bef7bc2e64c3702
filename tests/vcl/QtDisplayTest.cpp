// The class library and the window core on the Qt driver (offscreen): what
// only the real display shows — the application icon, Alt held with the
// mouse, activation over another window, the cursor seen from a worker
// thread, and the end of the session on a real SIGTERM.
#include "vcl/ComCtrls.h"
#include "vcl/FileCtrl.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"
#include "win32/driver/Driver.h"
#include "win32/icon.h"
#include "win32/window.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/TestWorld.h"
#include "tests/support/Pump.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

using namespace vcl;
using namespace pellumo::win32;
using pellumo::testing::Pump;
using pellumo::testing::PumpUntil;

namespace {

// The native widget that shows a window of the core (by its title).
QWidget* NativeOf(const std::string& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QString::fromStdString(title)) return w;
    return nullptr;
}

// The Qt widget of a track bar.
QSlider* NativeSlider(TTrackBar* bar) {
    auto* host = static_cast<QWidget*>(Driver().nativeWidget(bar->Handle()));
    return host ? host->findChild<QSlider*>() : nullptr;
}

qint64 PaletteOf(QWidget* widget) { return widget ? widget->palette().cacheKey() : 0;
}

TForm* ShownForm(const std::string& caption, int left) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetCaption(caption);
    form->SetBounds(left, 10, 120, 80);
    form->Show();
    Pump();
    return form;
}

TEST(QtDisplay, TheApplicationIconBecomesTheIconOfEveryWindow) {
    Surface pixels;
    pixels.resize(16, 16, 0xFFCC2200);
    Application->Icon()->SetHandle(CreateIconFromSurface(pixels));
    const QImage shown = QApplication::windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(8, 8), 0xFFCC2200u);
    Application->Icon()->SetHandle(nullptr);
    EXPECT_TRUE(QApplication::windowIcon().isNull());
}

// A skinned form is dragged only with the left button alone: Alt held with
// the press has to show in the shift state, as must Shift and Ctrl with a key.
// A transparent image shows its picture's transparency over the form: clear
// pixels leave the form's colour, half-clear ones mix with it.
TEST(QtDisplay, ATransparentImageShowsTheFormThroughItsPicturesClearParts) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("pellumo-alpha-" + std::to_string(::getpid()) + ".png")).string();
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));          // clear
    picture.setPixel(1, 0, qRgba(0, 0, 255, 255));      // blue
    picture.setPixel(2, 0, qRgba(255, 255, 255, 128));  // half-clear white
    picture.setPixel(3, 0, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    TForm* form = ShownForm("Transparent image", 300);
    form->SetColor(static_cast<TColor>(RGB(200, 0, 0)));
    const struct {
        bool transparent;
        COLORREF clear, half;
    } cases[] = {
        {true, RGB(200, 0, 0), RGB(228, 128, 128)},
        {false, RGB(0, 0, 0), RGB(255, 255, 255)},  // the picture as it is, opaque
    };
    for (const auto& c : cases) {
        auto* image = new TImage(form);
        image->SetBounds(10, 10, 4, 1);
        image->Transparent = c.transparent;
        image->Picture()->LoadFromFile(file);
        image->SetParent(form);
        form->Repaint();
        Pump();
        HDC dc = GetDC(form->Handle());
        EXPECT_EQ(GetPixel(dc, 10, 10), c.clear) << c.transparent;
        EXPECT_EQ(GetPixel(dc, 11, 10), RGB(0, 0, 255)) << c.transparent;
        EXPECT_EQ(GetPixel(dc, 12, 10), c.half) << c.transparent;
        ReleaseDC(form->Handle(), dc);
        TObject::Free(image);
    }
    TObject::Free(form);
    std::filesystem::remove(file);
}

TEST(QtDisplay, AltWithTheMouseAndShiftAndCtrlWithAKeyReachTheShiftState) {
    TForm* form = ShownForm("Alt form", 10);
    std::vector<TShiftState> mouse, keys;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState s, int, int) { mouse.push_back(s); };
    form->OnKeyDown = [&](TObject*, WORD&, TShiftState s) { keys.push_back(s); };
    QWidget* native = NativeOf("Alt form");
    ASSERT_TRUE(native && native->windowHandle());
    QWindow* window = native->windowHandle();

    QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, QPoint(20, 20));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, QPoint(20, 20));
    Pump();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Pump();
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_TRUE(mouse[0].Contains(ssAlt) && mouse[0].Contains(ssLeft));
    EXPECT_FALSE(mouse[1].Contains(ssAlt));

    native->activateWindow();
    Pump();
    // The keys are read as the message is handled, while they are held.
    QTest::keyPress(window, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    Pump();
    QTest::keyRelease(window, Qt::Key_A, Qt::NoModifier);
    ASSERT_FALSE(keys.empty());
    EXPECT_TRUE(keys[0].Contains(ssShift) && keys[0].Contains(ssCtrl));
    EXPECT_FALSE(keys[0].Contains(ssAlt));
    TObject::Free(form);
}

// Another program's window in front: SetForegroundWindow raises and
// activates ours on the display.
TEST(QtDisplay, SetForegroundWindowActivatesTheWindowOverAnother) {
    TForm* form = ShownForm("Foreground form", 200);
    QWidget other;
    other.setWindowTitle("another program");
    other.setGeometry(220, 20, 100, 60);
    other.show();
    other.activateWindow();
    Pump();
    ASSERT_TRUE(other.isActiveWindow());
    QWidget* native = NativeOf("Foreground form");
    ASSERT_TRUE(native);
    EXPECT_FALSE(native->isActiveWindow());

    EXPECT_TRUE(SetForegroundWindow(form->Handle()));
    Pump();
    EXPECT_TRUE(native->isActiveWindow());
    EXPECT_EQ(GetForegroundWindow(), form->Handle());
    TObject::Free(form);
}

TEST(QtDisplay, AWorkerThreadReadsTheCursorPosition) {
    QCursor::setPos(150, 60);
    POINT seen{-1, -1};
    std::thread worker([&] { GetCursorPos(&seen); });
    // The GUI thread answers while it handles its messages.
    EXPECT_TRUE(PumpUntil([&] { return seen.x != -1; }));
    worker.join();
    EXPECT_EQ(seen.x, 150);
    EXPECT_EQ(seen.y, 60);

    // A GUI thread that is busy elsewhere leaves the last known position.
    QCursor::setPos(300, 200);
    std::thread busy([&] { GetCursorPos(&seen); });
    busy.join();
    EXPECT_EQ(seen.x, 150);
    EXPECT_EQ(seen.y, 60);
    Pump();
}

std::vector<std::string> sessionLog;
WNDPROC originalProc = nullptr;

std::string Name(UINT msg, WPARAM wParam) {
    if (msg == WM_QUERYENDSESSION) return "query";
    return "end " + std::to_string(wParam);
}

LRESULT OriginalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) sessionLog.push_back("original " + Name(msg, wParam));
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_QUERYENDSESSION || msg == WM_ENDSESSION) sessionLog.push_back("subclass " + Name(msg, wParam));
    return CallWindowProcA(originalProc, hwnd, msg, wParam, lParam);
}

// A SIGTERM is the end of the session: every window is asked and then told,
// through its whole procedure chain, and the message loop ends.
TEST(QtDisplay, SigtermAsksThenEndsTheSessionThroughTheProcedureChainAndEndsTheLoop) {
    WindowSpec spec;
    spec.className = "SessionWindow";
    spec.proc = OriginalProc;
    spec.displayed = false;
    const HWND hwnd = CreateWindowFromSpec(spec);
    ASSERT_TRUE(hwnd);
    originalProc = reinterpret_cast<WNDPROC>(SetWindowLongA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));

    PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
        std::raise(SIGTERM);
        // Ending from the signal on, before the pipe is read.
        EXPECT_TRUE(Ending());
        const bool quit = pellumo::testing::WaitUntil([] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return true;
                DispatchMessageA(&msg);
            }
            return false;
        });
        EXPECT_TRUE(quit);
        EXPECT_EQ(sessionLog,
                  (std::vector<std::string>{"subclass query", "original query", "subclass end 1", "original end 1"}));
    });
    DestroyWindow(hwnd);
}

// A loop of the display's own (an open menu, the folder chooser) dispatches
// what is posted meanwhile, as Windows' menu and dialog loops do: a close
// posted by another thread to the main form ends the program and with it
// the loop. A program that is ending opens neither again.
TEST(QtDisplay, ACloseThatEndsTheProgramEndsAnOpenMenuOrFolderChooser) {
    const struct {
        const char* name;
        std::function<void()> open;
    } loops[] = {
        {"popup menu",
         [] {
             TPopupMenu menu(nullptr);
             auto* item = new TMenuItem(nullptr);
             item->SetCaption("Exit");
             menu.Items()->Add(item);
             menu.Popup(20, 20);
         }},
        {"folder chooser",
         [] {
             std::string folder = "/tmp";
             SelectDirectory(folder, TSelectDirOpts{}, 0);
         }},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        PELLUMO_IN_A_PROCESS_OF_ITS_OWN({
            TForm* main = nullptr;
            Application->CreateForm(main);
            main->Show();
            Pump();
            const HWND h = main->Handle();
            std::thread poster;
            // Once the loop runs; should the close not end it, this does, late.
            QTimer::singleShot(0, [&] { poster = std::thread([h] { PostMessageA(h, WM_CLOSE, 0, 0); }); });
            bool endedLate = false;
            QTimer late;
            late.setSingleShot(true);
            QObject::connect(&late, &QTimer::timeout, [&] {
                endedLate = true;
                PostQuitMessage(0);
            });
            late.start(30000);
            loop.open();
            late.stop();
            poster.join();
            EXPECT_FALSE(endedLate);
            EXPECT_TRUE(Application->Terminated());
            bool opened = false;
            QTimer::singleShot(0, [&] {
                opened = QApplication::activePopupWidget() || QApplication::activeModalWidget();
                if (opened) Driver().endNativeLoops();
            });
            loop.open();
            EXPECT_FALSE(opened);
        });
    }
}

// The window manager gives a window the keyboard without a click on it: the
// keys reach the form, not a child that takes no input (a panel), and a
// click on such a child leaves them with the form too.
TEST(QtDisplay, KeysOfAWindowGivenTheFocusReachTheFormPastAChildThatTakesNoInput) {
    auto* form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetCaption("Focus form");
    form->SetBounds(340, 10, 200, 100);
    auto* panel = new TPanel(form);
    panel->SetBounds(10, 10, 80, 40);
    panel->SetParent(form);
    std::string formKeys, panelKeys;
    form->OnKeyPress = [&](TObject*, char& key) { formKeys += key; };
    panel->OnKeyPress = [&](TObject*, char& key) { panelKeys += key; };
    form->Show();
    Pump();
    QWidget* native = NativeOf("Focus form");
    ASSERT_TRUE(native && native->windowHandle());
    QWindow* window = native->windowHandle();

    native->activateWindow();
    Pump();
    for (char key : std::string("103")) QTest::keyClick(window, key);
    Pump();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));  // on the panel
    Pump();
    for (char key : std::string(".3")) QTest::keyClick(window, key);
    Pump();
    EXPECT_EQ(formKeys, "103.3");
    EXPECT_EQ(panelKeys, "");
    TObject::Free(form);
}

// A result that comes from outside the loop's own messages (a native
// button's click, a close sent from another thread) ends ShowModal at once,
// not at the next input.
TEST(QtDisplay, AModalResultOrACloseFromOutsideTheLoopEndsShowModalAtOnce) {
    struct Case {
        const char* name;
        std::function<void(TForm*, std::thread&)> end;
        TModalResult result;
    };
    const Case cases[] = {
        {"ModalResult from a native event", [](TForm* f, std::thread&) { f->SetModalResult(mrOk); }, mrOk},
        {"WM_CLOSE sent from another thread",
         [](TForm* f, std::thread& sender) {
             const HWND h = f->Handle();
             sender = std::thread([h] { SendMessageA(h, WM_CLOSE, 0, 0); });
         },
         mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dialog = new TForm(Application);
        dialog->SetBorderStyle(TFormBorderStyle::bsDialog);
        dialog->SetCaption("Modal form");
        dialog->SetBounds(40, 140, 160, 80);
        std::thread sender;
        // From inside the loop, as the display's own event, once the loop
        // has handled what it had (the dialog's first paint).
        QTimer::singleShot(0, [&] {
            Application->ProcessMessages();
            c.end(dialog, sender);
        });
        // Nothing else comes; should the loop still wait, this ends it late.
        bool waitedForInput = false;
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [&] {
            waitedForInput = true;
            PostMessageA(dialog->Handle(), WM_NULL, 0, 0);
        });
        late.start(30000);
        EXPECT_EQ(dialog->ShowModal(), c.result);
        late.stop();
        if (sender.joinable()) sender.join();
        EXPECT_FALSE(waitedForInput);
        TObject::Free(dialog);
        Pump();
    }
}

// A dialog with native controls, freed after its modal loop (by the code
// that showed it) or from an event of the display's, leaves no widget
// behind by the next turn of the loop, however often it is opened; nor is
// it deleted inside that event, where Qt may still use it. Its controls
// draw with the palette every opening's did, so that the style finds the
// pictures it cached for them instead of making and keeping new ones.
TEST(QtDisplay, ADialogOpenedAndFreedAgainAndAgainLeavesNoWidgetBehind) {
    auto makeDialog = [] {
        auto* dialog = new TForm(Application);
        dialog->SetBorderStyle(TFormBorderStyle::bsDialog);
        dialog->SetCaption("Opened again and again");
        dialog->SetBounds(60, 60, 300, 200);
        auto* button = new TButton(dialog);
        button->SetCaption("OK");
        button->SetBounds(10, 10, 75, 25);
        button->SetParent(dialog);
        auto* edit = new TEdit(dialog);
        edit->SetBounds(10, 40, 120, 24);
        edit->SetParent(dialog);
        auto* list = new TListView(dialog);
        list->SetBounds(140, 10, 140, 100);
        list->Columns()->Add()->Caption = "Frequency";
        list->SetParent(dialog);
        auto* bar = new TTrackBar(dialog);
        bar->SetBounds(10, 120, 270, 25);
        bar->SetEnabled(false);
        bar->SetParent(dialog);
        return std::pair{dialog, bar};
    };
    struct Case {
        const char* name;
        std::function<void(TForm*, TTrackBar*, qint64&)> openAndFree;
    };
    const Case cases[] = {
        {"freed after its modal loop",
         [](TForm* dialog, TTrackBar* bar, qint64& palette) {
             QTimer::singleShot(0, [&] {
                 palette = PaletteOf(NativeSlider(bar));
                 dialog->SetModalResult(mrOk);
             });
             dialog->ShowModal();
             TObject::Free(dialog);
         }},
        {"freed from an event of the display",
         [](TForm* dialog, TTrackBar* bar, qint64& palette) {
             dialog->Show();
             Pump();
             palette = PaletteOf(NativeSlider(bar));
             QPointer<QWidget> native = NativeOf("Opened again and again");
             bool freed = false, keptInsideTheEvent = false;
             QTimer::singleShot(0, [&] {
                 TObject::Free(dialog);
                 keptInsideTheEvent = !native.isNull();
                 freed = true;
             });
             ASSERT_TRUE(PumpUntil([&] { return freed; }));
             EXPECT_TRUE(keptInsideTheEvent);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype widgets = -1;
        qint64 firstPalette = 0;
        for (int round = 0; round < 20; ++round) {
            auto [dialog, bar] = makeDialog();
            qint64 palette = 0;
            c.openAndFree(dialog, bar, palette);
            Application->ProcessMessages();
            EXPECT_EQ(NativeOf("Opened again and again"), nullptr) << round;
            // The first opening may leave what Qt makes once (its tool tip, its caches).
            if (round == 0) {
                widgets = QApplication::allWidgets().size();
                firstPalette = palette;
                continue;
            }
            EXPECT_EQ(QApplication::allWidgets().size(), widgets) << round;
            EXPECT_EQ(palette, firstPalette) << round;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pellumo::testing::TestWorld world("vcl-qt-test");
    Application->Initialize();  // the Qt driver
    return RUN_ALL_TESTS();
}
