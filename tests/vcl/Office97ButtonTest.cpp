// The flat Office button without a display: its height rule, its keys in a
// form; and the label that shares its text layout.
#include "vcl/Forms.h"
#include "vcl/Office97Btn.h"
#include "vcl/Panels.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>

using namespace vcl;

namespace {

int LineHeight(TFont* font) {
    TCanvas canvas;
    canvas.Font()->Assign(font);
    return canvas.TextHeight("H");
}

class Office97 : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(Application);
        Form->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override { TObject::Free(Form); }

    TOffice97Button* Button(TWinControl* parent, const std::string& caption, int width = 200) {
        auto* b = new TOffice97Button(Form);
        b->SetParent(parent);
        b->SetBounds(0, 0, width, 20);
        b->SetCaption(caption);
        return b;
    }
    int Fitted(const std::string& caption, int width, bool wrap, int fontHeight = -11, bool glyph = true) {
        TOffice97Button* b = Button(Form, caption, width);
        b->SetControlType(bsRadioButton);
        b->SetShowGlyph(glyph);
        b->SetWordWrap(wrap);
        b->Font()->SetHeight(fontHeight);
        b->HoverFont()->SetHeight(fontHeight);
        b->FitHeight();
        const int h = b->Height();
        TObject::Free(b);
        return h;
    }

    TForm* Form = nullptr;
};

const std::string kLong = "How do I tune to a station that I stored in one of the ten memory presets of the radio";

// Three pixels above and below the taller of glyph and caption; the caption
// wraps to the room beside the glyph, in the font the button has.
TEST_F(Office97, FitHeightTakesTheWrappedLinesOfItsFontAndAtLeastTheGlyph) {
    TFont normal;
    normal.SetHeight(-11);
    const int lh = LineHeight(&normal);
    ASSERT_GE(lh, 11);
    const int one = Fitted("Short", 200, true);
    EXPECT_EQ(one, lh + 6);
    EXPECT_EQ(Fitted("Short", 200, true), one) << "equal captions, equal heights";
    const int wrapped = Fitted(kLong, 200, true);
    EXPECT_GE(wrapped, 3 * lh + 6);
    EXPECT_EQ((wrapped - 6) % lh, 0) << wrapped;
    EXPECT_GT(Fitted(kLong, 120, true), wrapped) << "narrower: more lines";
    EXPECT_EQ(Fitted(kLong, 200, false), one) << "without WordWrap: one line";
    EXPECT_GT(Fitted(kLong, 200, true, -20), wrapped) << "a bigger font";
    // A word longer than the button stays one line, however long.
    EXPECT_EQ(Fitted(std::string(100000, 'x'), 200, true), one);
    // A tiny font: the glyph decides, unless there is none.
    TFont tiny;
    tiny.SetHeight(-5);
    EXPECT_EQ(Fitted("Short", 200, true, -5), 11 + 6);
    EXPECT_EQ(Fitted("Short", 200, true, -5, false), LineHeight(&tiny) + 6);
}

// The hover font counts too, so that hovering never needs more room than
// the button has.
TEST_F(Office97, FitHeightLeavesRoomForTheHoverFont) {
    TOffice97Button* b = Button(Form, kLong, 200);
    b->SetWordWrap(true);
    b->FitHeight();
    const int plain = b->Height();
    b->HoverFont()->SetHeight(-22);
    b->FitHeight();
    EXPECT_GT(b->Height(), plain);
}

// Escape (its character, which a form's preview sees first) from any
// control of the form clicks its visible, enabled Cancel button, also one
// on a panel; an access key typed on the form or on a
// button clicks the button it marks, but in an edit it is only text; Enter
// clicks the button it reaches.
TEST_F(Office97, EscapeAndAccessKeysClickTheirButtonsInTheForm) {
    auto* panel = new TPanel(Form);
    panel->SetParent(Form);
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    TOffice97Button* ok = Button(panel, "&OK");
    TOffice97Button* cancel = Button(panel, "Cancel");
    cancel->Cancel = true;
    std::string clicked;
    ok->OnClick = [&](TObject*) { clicked += "ok "; };
    cancel->OnClick = [&](TObject*) { clicked += "cancel "; };

    const struct Step {
        const char* name;
        TWinControl* target;
        UINT msg;
        WPARAM key;
        std::string expected;
    } steps[] = {
        {"Escape in the edit", edit, WM_CHAR, 27, "cancel "},
        {"Escape on the form", Form, WM_CHAR, 27, "cancel "},
        {"Escape on the OK button", ok, WM_CHAR, 27, "cancel "},
        {"the Escape key itself, before its character", edit, WM_KEYDOWN, VK_ESCAPE, ""},
        {"o on the form", Form, WM_CHAR, 'o', "ok "},
        {"O on the cancel button", cancel, WM_CHAR, 'O', "ok "},
        {"o in the edit", edit, WM_CHAR, 'o', ""},
        {"a key no caption marks", Form, WM_CHAR, 'x', ""},
        {"Enter on the cancel button", cancel, WM_KEYDOWN, VK_RETURN, "cancel "},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        clicked.clear();
        s.target->Perform(s.msg, s.key, 0);
        EXPECT_EQ(clicked, s.expected);
    }
    // A hidden or disabled button answers no key.
    clicked.clear();
    cancel->SetEnabled(false);
    edit->Perform(WM_CHAR, 27, 0);
    cancel->SetEnabled(true);
    cancel->Hide();
    edit->Perform(WM_CHAR, 27, 0);
    ok->SetEnabled(false);
    Form->Perform(WM_CHAR, 'o', 0);
    EXPECT_EQ(clicked, "");
    // A form without a Cancel button leaves Escape alone.
    TForm* other = new TForm(Application);
    Button(other, "Cancel")->OnClick = [&](TObject*) { clicked += "other "; };
    other->Perform(WM_CHAR, 27, 0);
    EXPECT_EQ(clicked, "");
    TObject::Free(other);
}

// A word-wrapped label with AutoSize keeps its width and takes the height of
// its lines; without WordWrap it takes its text's width. ShowAccelChar
// decides whether "&&" is one ampersand.
TEST_F(Office97, LabelsAutoSizeToTheirTextAsDrawTextLaysItOut) {
    auto* label = new TLabel(Form);
    label->SetParent(Form);
    const int lh = LineHeight(label->Font());
    label->SetBounds(0, 0, 120, 10);
    label->SetWordWrap(true);
    label->SetCaption(kLong);
    EXPECT_EQ(label->Width(), 120);
    EXPECT_GE(label->Height(), 4 * lh);
    EXPECT_EQ(label->Height() % lh, 0);
    TCanvas canvas;
    canvas.Font()->Assign(label->Font());
    label->SetWordWrap(false);
    label->SetCaption("A&&B");
    EXPECT_EQ(label->Width(), canvas.TextWidth("A&B"));
    EXPECT_EQ(label->Height(), lh);
    label->SetShowAccelChar(false);
    EXPECT_EQ(label->Width(), canvas.TextWidth("A&&B"));
    label->SetCaption("");
    EXPECT_EQ(label->Width(), 0);
    EXPECT_EQ(label->Height(), lh);
}

}  // namespace
