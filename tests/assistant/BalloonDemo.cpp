// balloon_demo ACTOR LOG KIND: a small program that holds a TAssistant over
// a green backdrop and opens one speech balloon beside the shown character;
// KIND is tips, hint (more topics than fit a page), guide, input or rtl (a
// message with a check box, right to left). It
// writes to LOG, one line each: "shown X Y W H" for the character,
// "balloon L T R B TAIL" when the balloon has opened (screen bounds and tail
// position), "more L T R B" where the hint's "See more..." button is,
// "page FIRST" when the hint shows another page, "title", "text" and
// "check" with the screen bounds of a message's controls, and "hidden".
#include "DemoDesk.h"
#include "assistant/oaAssist.h"

#include "vcl/Forms.h"
#include "win32/window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

using namespace pellumo::win32;

namespace {

std::ofstream Log;

void Write(const std::string& Line) { Log << Line << std::endl; }

std::string Rect(vcl::TControl* C) {
    const vcl::TPoint P = C->ClientToScreen(vcl::TPoint{0, 0});
    return std::to_string(P.X) + " " + std::to_string(P.Y) + " " + std::to_string(P.X + C->Width()) + " " +
           std::to_string(P.Y + C->Height());
}

void SetText(vcl::TControl* Label, const std::string& Text) { Label->SetCaption(Text); }

void Open(TAssistant* A, const std::string& Kind) {
    TAssistantBalloon* B = A->BalloonForm;
    if (Kind == "tips") {
        for (const char* Tip : {"You can drag the character anywhere on the screen.",
                                "Click the light bulb to see a hint.", "Press Escape to close a balloon."})
            A->TipsDlg()->Tips()->Add(Tip);
        A->TipsDlg()->SetTipIndex(0);
        B->ShowTips();
        return;
    }
    if (Kind == "hint") {
        A->HintDlg()->SetTitle("Things to try");
        A->HintDlg()->SetDescription("Pick a topic to learn more about it.");
        for (int I = 1; I <= 40; ++I) A->HintDlg()->Topics()->Add("Topic number " + std::to_string(I));
        B->SetKind(bkHint);
    } else if (Kind == "guide") {
        A->GuideDlg()->SetTitle("What would you like to do?");
        for (const char* Topic : {"Record the radio", "Tune a station", "Store a preset", "Play a recording"})
            A->GuideDlg()->Topics()->Add(Topic);
        A->OnGuideSearchClick = [](vcl::TObject*) { Write("search"); };
        B->SetKind(bkGuide);
    } else if (Kind == "rtl") {
        // A message right to left, with its icon, title, text and check box.
        A->SetBiDiMode(TBiDiMode::bdRightToLeft);
        B->Icon->Picture()->Assign(A->TipsDlg()->Icon());
        SetText(B->Title, "Right to left");
        SetText(B->Msg, "Short text.");
        A->MsgDlg()->CheckBox()->SetCaption("Box");
        A->MsgDlg()->CheckBox()->SetVisible(true);
        B->SetMsgButtons(TMsgButtons{mbOK});
        B->SetKind(bkMessage);
    } else {  // input
        SetText(B->Title, "Your name");
        SetText(B->Msg, "Type the name the character should call you.");
        B->SetKind(bkInput);
    }
    B->Relayout(true);
    B->ShowBalloon();
}

}  // namespace

constexpr const char* kUsage = "usage: balloon_demo ACTOR LOG tips|hint|guide|input|rtl\n";

int main(int argc, char** argv) {
    const std::set<std::string> Kinds = {"tips", "hint", "guide", "input", "rtl"};
    if (argc != 4 || !Kinds.count(argv[3])) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (::access(argv[1], R_OK) != 0) {
        std::fprintf(stderr, "balloon_demo: no actor library: %s: %s\n%s", argv[1], std::strerror(errno), kUsage);
        return 2;
    }
    Log.open(argv[2], std::ios::app);
    if (!Log) {
        std::fprintf(stderr, "balloon_demo: cannot write the log %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const std::string Kind = argv[3];
    InstallDriver(MakeQtDriver());
    vcl::Application->Initialize();

    vcl::TForm* Main = MakeDemoDesk("Balloon Demo", 900, 560);

    auto* A = new TAssistant(Main);
    try {
        A->SetActorLibrary(argv[1]);
    } catch (const std::exception& E) {
        std::string Why = E.what();
        std::replace(Why.begin(), Why.end(), '\n', ' ');
        std::fprintf(stderr, "balloon_demo: no actor library: %s\n%s", Why.c_str(), kUsage);
        return 2;
    }
    A->SetAutoIdle(false);
    A->MoveTo(200, 150);
    A->SetVisible(true);
    Write("shown " + std::to_string(A->StageLeft()) + " " + std::to_string(A->StageTop()) + " " +
          std::to_string(A->GetStageWidth()) + " " + std::to_string(A->GetStageHeight()));

    TAssistantBalloon* B = A->BalloonForm;
    // A name the tests find the balloon's window by; it has no title bar.
    B->SetCaption("Assistant Balloon");
    A->OnBalloonShow = [B](vcl::TObject*) {
        Write("balloon " + Rect(B) + " " + std::to_string(B->TailPosition()));
        if (vcl::TControl* More = B->HintBtn(2); More && More->Visible()) Write("more " + Rect(More));
        if (B->Kind() == bkMessage) {
            Write("title " + Rect(B->Title));
            Write("text " + Rect(B->Msg));
            Write("check " + Rect(B->CheckBox));
        }
    };
    A->OnBalloonHide = [](vcl::TObject*) { Write("hidden"); };
    // The page the hint shows, as it changes.
    auto* Pages = new vcl::TTimer(Main);
    Pages->SetInterval(50);
    // The timer runs a copy of its handler, so the last page is kept apart.
    Pages->SetOnTimer([B, Last = std::make_shared<int>(-1)](vcl::TObject*) {
        if (B->Kind() != bkHint || !B->Shown() || B->HintFirstTopic() == *Last) return;
        *Last = B->HintFirstTopic();
        Write("page " + std::to_string(*Last));
    });
    Open(A, Kind);
    vcl::Application->Run();
    return 0;
}
