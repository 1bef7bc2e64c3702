// The dialogs as a user sees them: shown on a private X screen, photographed,
// and the picture measured. Text is found as the scan lines of an area that
// hold pixels far from that line's most common colour (the background, the
// selection or a grid line).
#include "tests/support/ProgramHarness.h"
#include "dshow/Card.h"
#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/window/About.h"
#include "fm/window/Setup.h"
#include "tests/support/TestWorld.h"
#include "tests/support/RadioWorld.h"
#include "win32/driver/Driver.h"
#include "tests/support/Pump.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using namespace vcl;
using pellumo::testing::StandardCardLines;
using pellumo::testing::Pump;
using namespace std::chrono_literals;

namespace {

std::string Root;

QRect AreaOf(TControl* control);

// The screen once the form is on it and painted: the screen's own black gone
// from the form's area (polled, the X server paints when it will).
QImage Screen(TForm* form) {
    QImage picture;
    pellumo::testing::WaitUntil([&] {
        Pump();
        picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRect area = AreaOf(form).intersected(picture.rect());
        int black = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) black += (picture.pixel(x, y) & 0xFFFFFF) == 0;
        return !area.isEmpty() && black < area.width() * area.height() / 50;
    }, 30s, 50ms);
    return picture;
}

// Where a control's client point lies on the screen.
QPoint OnScreen(TWinControl* window, int x, int y) {
    auto* host = static_cast<QWidget*>(pellumo::win32::Driver().nativeWidget(window->Handle()));
    return host ? host->mapToGlobal(QPoint(x, y)) : QPoint(-1, -1);
}

QRect AreaOf(TControl* control) {
    // A window shows its client area; the desktop draws a form's frame.
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
        return QRect(OnScreen(windowed, 0, 0), QSize(control->ClientWidth(), control->ClientHeight()));
    return QRect(OnScreen(control->Parent(), control->Left(), control->Top()), QSize(control->Width(), control->Height()));
}

bool IsText(QRgb pixel, QRgb background) { return std::abs(qGray(pixel) - qGray(background)) > 80; }

QRgb CommonColour(const QImage& picture, int y, int left, int right) {
    std::map<QRgb, int> counts;
    for (int x = left; x < right; ++x) ++counts[picture.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) best = colour, most = n;
    return best;
}

// The runs of scan lines that hold text within an area: each run's first and
// last line.
std::vector<std::pair<int, int>> TextLines(const QImage& picture, const QRect& area) {
    std::vector<std::pair<int, int>> runs;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb background = CommonColour(picture, y, area.left(), area.right() + 1);
        bool text = false;
        for (int x = area.left(); x <= area.right() && !text; ++x) text = IsText(picture.pixel(x, y), background);
        if (!text) continue;
        if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
        else runs.emplace_back(y, y);
    }
    return runs;
}

// The first and last column of an area that hold text.
std::pair<int, int> TextColumns(const QImage& picture, const QRect& area) {
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb background = CommonColour(picture, y, area.left(), area.right() + 1);
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsText(picture.pixel(x, y), background)) {
                if (first < 0 || x < first) first = x;
                last = std::max(last, x);
            }
    }
    return {first, last};
}

double Centre(const std::pair<int, int>& run) { return (run.first + run.second) / 2.0; }

void Save(const QImage& picture, const std::string& name) {
    if (const char* folder = std::getenv("PELLUMO_SHOTS")) picture.save(QString::fromStdString(std::string(folder) + "/" + name));
}

class DialogLook : public RadioWorld {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartRadio(Root)); }
    void TearDown() override {
        TObject::Free(Form);
        Pump();
        StopRadio();
    }
    template <class T>
    T* Open() {
        T* form = vcl::Create<T>(Owner);
        Form = form;
        form->Show();
        Pump();
        return form;
    }

    TForm* Form = nullptr;
};

// Each "Memo N" label stands on its preset row: the text centres within 2 pixels.
TEST_F(DialogLook, PresetLabelsStandOnTheirRows) {
    auto* dlg = Open<TSetupDlg>();
    const QImage picture = Screen(dlg);
    Save(picture, "preset-page.png");
    const QRect list = AreaOf(dlg->MemoListView);
    // The frequency column, inside the list's frame and grid lines.
    const auto rows = TextLines(picture, list.adjusted(4, 2, -6, -2));
    // The header's caption, then the ten rows.
    ASSERT_EQ(rows.size(), 11u);
    TLabel* labels[] = {dlg->Label1, dlg->Label2, dlg->Label3, dlg->Label4, dlg->Label5,
                        dlg->Label6, dlg->Label7, dlg->Label8, dlg->Label9, dlg->Label10};
    for (int i = 0; i < 10; ++i) {
        const auto label = TextLines(picture, AreaOf(labels[i]));
        ASSERT_EQ(label.size(), 1u) << "Memo " << i;
        EXPECT_NEAR(Centre(label[0]), Centre(rows[static_cast<size_t>(i) + 1]), 2.0) << "Memo " << i;
    }
}

// A recording's date and time are shown whole in the "File Date" column.
TEST_F(DialogLook, TheDateColumnShowsTheWholeDateAndTime) {
    const std::string file = Dir + "/records/2026_12_14@13_45_12.wav";
    std::ofstream(file) << "RIFF";
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 12;
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    auto* dlg = Open<TSetupDlg>();
    dlg->PageControl->SetActivePage(dlg->TabSheet2);
    const QImage picture = Screen(dlg);
    Save(picture, "playlist-page.png");
    TListView* list = dlg->PlayListView;
    ASSERT_EQ(list->Items()->Count(), 1);
    const std::string date = list->Items()->Item(0)->SubItems()->Strings(0);
    // The whole text measured in the list's font: the column's ink must be
    // as wide (less the side bearings of its first and last figure).
    TBitmap measure;
    measure.Canvas()->Font()->Assign(list->Font());
    const int width = measure.Canvas()->TextWidth(date);
    const QRect area = AreaOf(list);
    const int nameWidth = list->Columns()->Items(0)->Width;
    const int dateWidth = list->Columns()->Items(1)->Width;
    const auto rows = TextLines(picture, area.adjusted(4, 2, -4, -2));
    ASSERT_EQ(rows.size(), 2u);  // the header's captions and the row
    const QRect cell(area.left() + 2 + nameWidth + 1, rows[1].first, dateWidth - 2, rows[1].second - rows[1].first + 1);
    const auto [first, last] = TextColumns(picture, cell);
    ASSERT_GE(first, 0);
    EXPECT_GE(last - first + 1, width - 3) << date;
    EXPECT_LT(last, cell.right()) << date;
}

// The About box's texts stand whole inside its frame, and the button takes the
// form's font.
TEST_F(DialogLook, TheAboutBoxTextsStandWholeInsideItsFrame) {
    auto* dlg = Open<TAboutDlg>();
    const QImage picture = Screen(dlg);
    Save(picture, "about.png");
    const QRect frame = AreaOf(dlg->Bevel2);
    for (TLabel* label : {dlg->Label2, dlg->Label3}) {
        const QRect area = AreaOf(label);
        // The label's text, with room to its right up to the frame.
        const auto [first, last] = TextColumns(picture, QRect(area.left(), area.top(), frame.right() - 2 - area.left(), area.height()));
        TBitmap measure;
        measure.Canvas()->Font()->Assign(label->Font());
        EXPECT_GE(last - first + 1, measure.Canvas()->TextWidth(label->Caption()) - 3) << label->Caption();
        EXPECT_LT(last, frame.right() - 2) << label->Caption();
    }
    EXPECT_EQ(dlg->Button1->Font()->Name(), "MS Sans Serif");
}

// The radio's small "FM" label: Arial 8 points from (0, 0) stays inside its
// 14 x 14 picture, the right stroke of the M included.
TEST(LabelLook, FmFitsItsFourteenPixels) {
    TBitmap picture;
    picture.SetSize(30, 14);
    TCanvas* c = picture.Canvas();
    c->Brush()->SetColor(0xFFBC84);
    c->FillRect(Rect(0, 0, 30, 14));
    c->Font()->SetSize(8);
    c->Font()->SetName("Arial");
    c->TextOut(0, 0, "FM");
    int right = -1;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 30; ++x)
            if (c->Pixels(x, y) != 0xFFBC84) right = std::max(right, x);
    EXPECT_GE(right, 9);
    EXPECT_LE(right, 13);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    pellumo::testing::TestWorld world("fmlook");
    Root = world.Folder();
    int result = 1;
    {
        pellumo::programs::XvfbScreen screen("1024x768x24");
        if (!screen.Ready()) {
            std::fprintf(stderr, "no X screen\n");
            return 1;
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        world.MakeDesktop();
        setenv("PELLUMO_MIXER", "session", 1);
        setenv("HOME", (Root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Root + "/config").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        if (!Application) Application = new TApplication(nullptr);
        Application->Initialize();
        result = RUN_ALL_TESTS();
    }
    return result;
}
