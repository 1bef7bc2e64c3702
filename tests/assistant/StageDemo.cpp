// stage_demo ACTOR LOG [bulb|animate|idle|move]: a small program that holds
// a TAssistant over a green backdrop, beside a main form "Stage Demo", and
// writes what the character does to LOG, one line each: "shown X Y",
// "click", "bulb", "dragstop X Y", "moved X Y". With "animate" the
// character greets without a pause; with "idle" it stands and plays its idle
// animations; with "move" a click on it sends it 200 pixels to the right.
#include "DemoDesk.h"
#include "assistant/oaAssist.h"

#include "vcl/Forms.h"
#include "win32/window.h"

#include <cstring>
#include <fstream>
#include <string>

using namespace pellumo::win32;

namespace {

std::ofstream Log;

void Write(const std::string& Line) {
    Log << Line << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    Log.open(argv[2], std::ios::app);
    InstallDriver(MakeQtDriver());
    vcl::Application->Initialize();

    vcl::TForm* Main = MakeDemoDesk("Stage Demo", 700, 100);

    auto* A = new TAssistant(Main);
    A->SetActorLibrary(argv[1]);
    A->SetHintBulb(argc > 3 && std::strcmp(argv[3], "bulb") == 0);
    A->OnClick = [](vcl::TObject*) { Write("click"); };
    A->OnHintBulbClick = [](vcl::TObject*) { Write("bulb"); };
    A->OnDragStop = [A](vcl::TObject*) { Write("dragstop " + std::to_string(A->StageLeft()) + " " + std::to_string(A->StageTop())); };
    const std::string Mode = argc > 3 ? argv[3] : "";
    if (Mode == "move") {
        A->SetMoveStep(40);
        A->OnClick = [A](vcl::TObject*) { A->MoveTo(A->StageLeft() + 200, A->StageTop()); };
        A->OnMoveStop = [A](vcl::TObject*) {
            RECT R{};
            GetWindowRect(A->Stage->StageWindow(), &R);
            Write("moved " + std::to_string(R.left) + " " + std::to_string(R.top));
        };
    }
    if (Mode == "animate") {
        A->SetAutoIdle(false);
        A->OnPlayStop = [A](vcl::TObject*, Cardinal) { A->Animate(1); };
    }
    A->MoveTo(200, 150);
    A->SetVisible(true);
    Write("shown " + std::to_string(A->StageLeft()) + " " + std::to_string(A->StageTop()));
    if (Mode == "animate") A->Animate(1);
    vcl::Application->Run();
    return 0;
}
