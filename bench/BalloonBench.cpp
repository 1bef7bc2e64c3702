// One layout pass of the assistant's guide balloon (text block, the topic
// page, request box and command buttons) with 10, 100 and 1,000 topics, on
// the offscreen display with the real fonts. Only the shown page is
// measured, so the pass costs as much for 1,000 topics as for the page's
// worth; the "page" counter says how many topics the page shows. Then
// 100,000 topics added one at a time to a guide and to a hint list while
// the balloon shows another kind.
#include "assistant/oaBaloon.h"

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

// Topics added one at a time to a balloon that shows another kind: the
// guide (Arg 1) and the hint (Arg 0) should cost alike, a little per topic.
void AddTopicsToHiddenList(benchmark::State& State) {
    const bool Guide = State.range(0) == 1;
    const int Count = static_cast<int>(State.range(1));
    for (auto _ : State) {
        State.PauseTiming();
        auto* Balloon = new TAssistantBalloon(nullptr);
        Balloon->AfterConstruction();
        Balloon->SetKind(bkTips);
        TTopicsList* Topics = Guide ? Balloon->GuideDlg()->Topics() : Balloon->HintDlg()->Topics();
        State.ResumeTiming();
        for (int i = 0; i < Count; ++i) Topics->Add("Topic number " + std::to_string(i));
        State.PauseTiming();
        vcl::TObject::Free(Balloon);
        State.ResumeTiming();
    }
    State.counters["topics"] = Count;
}
BENCHMARK(AddTopicsToHiddenList)
    ->ArgNames({"guide", "topics"})
    ->Args({0, 100000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond);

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
