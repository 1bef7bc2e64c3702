// balloon_demo ACTOR LOG tips|hint|guide|input: the sample actor over a
// green backdrop with one balloon kind open beside it (not modal). Writes to
// LOG, one line each: "balloon L T W H" when the balloon has opened (its
// window's screen bounds), "more X Y" (the screen point of "See more..."
// when the page has one), "page FIRST" when a hint page turns, "topic ID",
// "search REQUEST" and "hidden" when the balloon hides.
#include "oaAssist.h"

#include "vcl/Forms.h"
#include "win32/window.h"

#include <fstream>
#include <string>

using namespace pellumo::win32;

namespace {

std::ofstream Log;

void Write(const std::string& Line) { Log << Line << std::endl; }

void Topics(TTopicsList* List, int Count, const std::string& Prefix) {
    List->BeginUpdate();
    for (int i = 0; i < Count; ++i) List->Add(Prefix + " " + std::to_string(i + 1));
    List->EndUpdate();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    Log.open(argv[2], std::ios::app);
    const std::string Kind = argv[3];
    InstallDriver(MakeQtDriver());
    vcl::Application->Initialize();

    auto* Desk = new vcl::TForm(nullptr);
    Desk->SetBorderStyle(vcl::TFormBorderStyle::bsNone);
    Desk->SetBounds(0, 0, vcl::Screen->Width(), vcl::Screen->Height());
    Desk->SetColor(RGB(0, 160, 80));
    Desk->SetVisible(true);

    vcl::TForm* Main = nullptr;
    vcl::Application->CreateForm(Main);
    Main->SetCaption("Balloon Demo");
    Main->SetBounds(1000, 40, 240, 120);
    Main->SetVisible(true);

    auto* A = new TAssistant(Main);
    A->SetActorLibrary(argv[1]);
    A->SetAutoIdle(false);
    A->MoveTo(300, 420);
    A->SetVisible(true);
    TAssistantBalloon* B = A->BalloonForm;
    A->OnBalloonShow = [B](vcl::TObject*) {
        Write("balloon " + std::to_string(B->Left()) + " " + std::to_string(B->Top()) + " " + std::to_string(B->Width()) +
              " " + std::to_string(B->Height()));
        vcl::TOffice97Button* More = B->Kind() == bkHint ? B->HintBtn(2) : B->GuideBtn(gbNextPage);
        if ((B->Kind() == bkHint || B->Kind() == bkGuide) && More && More->Visible()) {
            const vcl::TPoint P = More->ClientToScreen(vcl::TPoint{More->Width() / 2, More->Height() / 2});
            Write("more " + std::to_string(P.X) + " " + std::to_string(P.Y));
        }
    };
    A->OnBalloonHide = [](vcl::TObject*) { Write("hidden"); };
    A->OnHintTopicClick = [](vcl::TObject*, int ID) { Write("topic " + std::to_string(ID)); };
    A->OnGuideTopicClick = [](vcl::TObject*, int ID) { Write("topic " + std::to_string(ID)); };
    A->OnGuideSearchClick = [A](vcl::TObject*) { Write("search " + A->GuideDlg()->Request()); };

    // Page turns show in the log as they happen.
    auto* Pages = new vcl::TTimer(Main);
    Pages->SetInterval(50);
    Pages->SetOnTimer([B](vcl::TObject*) {
        static int Shown = 0;
        if (B->HintFirstTopic() != Shown) Write("page " + std::to_string(Shown = B->HintFirstTopic()));
    });
    Pages->SetEnabled(true);

    if (Kind == "tips") {
        A->TipsDlg()->Tips()->Add("Double-click a preset to tune to it at once.");
        A->TipsDlg()->Tips()->Add("Hold the record key to record the radio to a file.");
        A->TipsDlg()->SetTipIndex(0);
        B->ShowTips();
    } else if (Kind == "hint") {
        A->HintDlg()->SetTitle("Hints for the radio");
        A->HintDlg()->SetDescription("Pick the topic you want to know more about.");
        Topics(A->HintDlg()->Topics(), 60, "How to use the radio, part");
        B->SetKind(bkHint);
        B->Relayout(true);
        B->ShowBalloon();
    } else if (Kind == "guide") {
        A->GuideDlg()->SetTitle("What would you like to do?");
        A->GuideDlg()->SetDescription("Pick a topic, or type your question and click Search.");
        A->GuideDlg()->SetRequest("record a station");
        Topics(A->GuideDlg()->Topics(), 5, "Getting started, step");
        A->GuideDlg()->Topics()->Options(0)->Flags = TTopicFlags{tfCaption};
        B->SetKind(bkGuide);
        B->Relayout(true);
        B->ShowBalloon();
    } else if (Kind == "input") {
        B->Title->SetCaption("A new preset");
        B->Msg->SetCaption("Type the name of the station:");
        B->InputBox->SetText("Radio One");
        B->SetKind(bkInput);
        B->Relayout(true);
        B->ShowBalloon();
    }
    vcl::Application->Run();
    return 0;
}
