// One layout pass of the assistant's guide balloon (text block, the topic
// page, request box and command buttons) with 10, 100 and 1,000 topics, on
// the offscreen display with the real fonts. Only the shown page is
// measured, so the pass costs as much for 1,000 topics as for the page's
// worth; the "page" counter says how many topics the page shows.
#include "oaBaloon.h"

#include "vcl/Forms.h"
#include "win32/driver/Driver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void GuideLayoutPass(benchmark::State& State) {
    auto* Balloon = new TAssistantBalloon(nullptr);
    Balloon->AfterConstruction();
    TGuideDlgOptions* Guide = Balloon->GuideDlg();
    Guide->SetTitle("What would you like to do?");
    Guide->SetDescription("Pick a topic, or type a question and click Search.");
    Guide->OnGuideSearchClick = [](vcl::TObject*) {};
    Guide->Topics()->BeginUpdate();
    for (int i = 0; i < State.range(0); ++i) Guide->Topics()->Add("How do I tune to station number " + std::to_string(i));
    Guide->Topics()->EndUpdate();
    Balloon->SetKind(bkGuide);
    for (auto _ : State) Balloon->Relayout(true);
    State.counters["page"] = Balloon->GuideTopicCount();
    vcl::TObject::Free(Balloon);
}
BENCHMARK(GuideLayoutPass)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    vcl::Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
