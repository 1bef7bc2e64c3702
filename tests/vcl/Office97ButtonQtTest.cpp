// The flat Office button on the Qt driver (offscreen display): what it
// paints, and what a user's mouse and keys do to it.
#include "vcl/Forms.h"
#include "vcl/Office97Btn.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"
#include "win32/driver/Driver.h"
#include "tests/support/Pump.h"
#include "tests/support/TestWorld.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

using namespace vcl;
using pellumo::testing::Pump;
using pellumo::testing::PumpUntil;

namespace {

template <class W>
W* NativeOf(TWinControl* control) {
    auto* host = static_cast<QWidget*>(pellumo::win32::Driver().nativeWidget(control->Handle()));
    return host ? host->findChild<W*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int Count(const QImage& picture, QRgb colour, const QRect& area = QRect()) {
    const QRect r = area.isNull() ? picture.rect() : area;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

class Office97Widget : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(Application);
        Form->SetBorderStyle(TFormBorderStyle::bsDialog);
        Form->SetBounds(40, 40, 360, 260);
        Form->SetColor(static_cast<TColor>(0xE1FFFF));
    }
    void TearDown() override {
        TObject::Free(Form);
        Pump();
    }
    TOffice97Button* Button(const std::string& caption, int top) {
        auto* b = new TOffice97Button(Form);
        b->SetBounds(10, top, 160, 24);
        b->SetCaption(caption);
        b->SetColor(static_cast<TColor>(0xE1FFFF));
        b->SetParent(Form);
        return b;
    }
    QImage Picture(TOffice97Button* b) {
        Pump();
        return NativeOf<QToolButton>(b)->grab().toImage();
    }
    TForm* Form = nullptr;
};

// The caption shows in the font's colour, and in InactiveColor while the
// button is disabled; the background is the button's Color.
TEST_F(Office97Widget, ADisabledButtonShowsItsCaptionInTheInactiveColour) {
    TOffice97Button* b = Button("Wide Words", 10);
    b->SetOffice2000Look(true);
    b->Font()->SetColor(clBlack);
    b->SetInactiveColor(clRed);
    Form->Show();
    QImage picture = Picture(b);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixel(1, 1) & 0xFFFFFF, 0xFFFFE1u) << "the button's Color";
    EXPECT_GT(Count(picture, qRgb(0, 0, 0)), 20);
    EXPECT_EQ(Count(picture, qRgb(255, 0, 0)), 0);
    b->SetEnabled(false);
    picture = Picture(b);
    EXPECT_GT(Count(picture, qRgb(255, 0, 0)), 20);
    EXPECT_EQ(Count(picture, qRgb(0, 0, 0)), 0);
}

// Each kind shows its own glyph left of the caption, only with ShowGlyph;
// a command button has none. The classic look raises a command button with
// a white edge at the top left and a black one at the bottom right; the
// Office 2000 look leaves it flat until the mouse comes.
TEST_F(Office97Widget, EachKindDrawsItsGlyphAndEachLookItsFrame) {
    const struct Case {
        TOffice97ButtonType type;
        bool showGlyph;
        bool glyph;
    } cases[] = {
        {bsButton, true, false},      {bsRadioButton, true, true}, {bsHintButton, true, true},
        {bsUpButton, true, true},     {bsDownButton, true, true},  {bsRadioButton, false, false},
    };
    Form->Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.showGlyph);
        TOffice97Button* b = Button("", 10);
        b->SetOffice2000Look(true);
        b->SetControlType(c.type);
        b->SetShowGlyph(c.showGlyph);
        const QImage picture = Picture(b);
        // Anything but the background in the glyph's square.
        const QRect square(4, (24 - 11) / 2, 11, 11);
        const int background = Count(picture, 0xFFFFE1, square);
        EXPECT_EQ(background < 121 - 8, c.glyph) << background;
        TObject::Free(b);
    }
    TOffice97Button* flat = Button("OK", 10);
    flat->SetOffice2000Look(true);
    QImage picture = Picture(flat);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFE1u);
    EXPECT_EQ(picture.pixel(159, 23) & 0xFFFFFF, 0xFFFFE1u);
    flat->SetOffice2000Look(false);
    picture = Picture(flat);
    EXPECT_EQ(picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.pixel(159, 23) & 0xFFFFFF, 0x000000u);
}

// A mouse click, Space and Enter on the focused button, and its access key
// with Alt click it, while it is enabled; Escape in an edit of the form
// clicks the form's Cancel button.
TEST_F(Office97Widget, MouseAndKeysOfAUserClickTheButton) {
    TOffice97Button* next = Button("&Next", 10);
    TOffice97Button* cancel = Button("Cancel", 40);
    cancel->Cancel = true;
    auto* edit = new TEdit(Form);
    edit->SetBounds(10, 80, 160, 21);
    edit->SetParent(Form);
    int nexts = 0, cancels = 0;
    next->OnClick = [&](TObject*) { ++nexts; };
    cancel->OnClick = [&](TObject*) { ++cancels; };
    Form->Show();
    Pump();
    auto* button = NativeOf<QToolButton>(next);
    ASSERT_NE(button, nullptr);
    QApplication::setActiveWindow(button->window());
    ASSERT_TRUE(PumpUntil([&] { return button->window()->isActiveWindow(); }));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return nexts == 1; }));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(PumpUntil([&] { return nexts == 2; }));
    QTest::keyClick(button, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return nexts == 3; }));
    QTest::keyClick(button->window(), Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([&] { return nexts == 4; }));
    // The bare key, typed on a button, clicks the button it marks.
    NativeOf<QToolButton>(cancel)->setFocus();
    QTest::keyClick(NativeOf<QToolButton>(cancel), Qt::Key_N);
    ASSERT_TRUE(PumpUntil([&] { return nexts == 5; }));
    EXPECT_EQ(cancels, 0);

    auto* line = NativeOf<QLineEdit>(edit);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_N);
    QTest::keyClick(line, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return cancels == 1; }));
    EXPECT_EQ(edit->Text(), "n");
    EXPECT_EQ(nexts, 5) << "n in the edit is text";

    next->SetEnabled(false);
    Pump();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button->window(), Qt::Key_N, Qt::AltModifier);
    Pump();
    EXPECT_EQ(nexts, 5);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pellumo::testing::TestWorld world("vcl-office97");
    Application->Initialize();  // the Qt driver
    return RUN_ALL_TESTS();
}
