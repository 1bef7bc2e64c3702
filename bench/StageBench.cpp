// The assistant on its stage with our sample actor, on the window core
// without a display: how many frames the engine, the frame relay and the
// stage can show with the engine's Speed high enough to saturate them, the
// GUI thread's CPU time per frame, and the region update beside the frame's
// painting (it must stay below 5 %).
#include "assistant/oaAssist.h"

#include "vcl/Forms.h"
#include "win32/window.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>

using namespace pellumo::win32;

namespace {

double ThreadCpuSeconds() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return T.tv_sec + T.tv_nsec / 1e9;
}

// One assistant for all benchmarks, showing the sample actor.
TAssistant* Assistant() {
    static TAssistant* A = [] {
        auto* R = new TAssistant(nullptr);
        R->SetAutoIdle(false);
        R->SetFastShowHide(true);
        R->SetActorLibrary(SAMPLE_ACTOR);
        R->SetVisible(true);
        return R;
    }();
    return A;
}

std::atomic<long> Frames{0};

void BM_FramesShown(benchmark::State& state) {
    TAssistant* A = Assistant();
    TAssistantEngine* Engine = A->Director->Engine();
    static bool Counting = false;
    if (!Counting) {
        Counting = true;
        auto Relay = Engine->OnFrame;
        Engine->OnFrame = [Relay](vcl::TObject* Sender) {
            ++Frames;
            Relay(Sender);
        };
    }
    A->SetSpeed(65535);
    A->Animate(49);  // a move animation: it loops until stopped
    long Shown = 0;
    double Cpu = 0, Seconds = 0;
    for (auto _ : state) {
        const long F0 = Frames;
        const double C0 = ThreadCpuSeconds();
        const auto T0 = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - T0 < std::chrono::milliseconds(500)) ProcessPendingMessages();
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
        Cpu += ThreadCpuSeconds() - C0;
        Shown += Frames - F0;
    }
    A->Director->StopAll(true);
    A->SetSpeed(100);
    state.counters["frames_per_s"] = Shown / Seconds;
    state.counters["gui_cpu_us_per_frame"] = Shown ? Cpu * 1e6 / Shown : 0;
}
BENCHMARK(BM_FramesShown)->Unit(benchmark::kMillisecond)->Iterations(4);

std::map<std::string, double> PerCall;

// As the frame relay runs it: the call on a thread of its own (the engine's),
// and the GUI thread carrying out what it queued. CPU time per call of both
// threads, so that a busy machine does not count.
void BM_RegionUpdate(benchmark::State& state) {
    TAssistant* A = Assistant();
    constexpr int Batch = 1000;
    for (auto _ : state) {
        double WorkerCpu = 0;
        std::thread([A, &WorkerCpu] {
            const double C0 = ThreadCpuSeconds();
            for (int i = 0; i < Batch; ++i) UpdateStageRegion(A->Stage);
            WorkerCpu = ThreadCpuSeconds() - C0;
        }).join();
        const double C0 = ThreadCpuSeconds();
        ProcessPendingMessages();
        state.SetIterationTime((WorkerCpu + ThreadCpuSeconds() - C0) / Batch);
    }
}
BENCHMARK(BM_RegionUpdate)->UseManualTime()->Iterations(200);

void BM_FramePaint(benchmark::State& state) {
    TAssistant* A = Assistant();
    const HWND Wnd = A->Stage->StageWindow();
    HDC DC = GetDC(Wnd);
    for (auto _ : state) A->Stage->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    ReleaseDC(Wnd, DC);
}
BENCHMARK(BM_FramePaint);

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The region's manual time is CPU time already; the painting's CPU time.
        for (const Run& run : runs)
            PerCall[run.run_name.function_name] =
                run.run_name.function_name == "BM_RegionUpdate" ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (PerCall.count("BM_RegionUpdate") && PerCall.count("BM_FramePaint") && PerCall["BM_FramePaint"] > 0)
            std::printf("\nregion update: %.1f %% of the frame's painting\n", 100.0 * PerCall["BM_RegionUpdate"] / PerCall["BM_FramePaint"]);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The layer's own work, without a display behind it: windows are the
    // null driver's, and Qt only reads the bulb's picture.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallDriver(MakeQtDesktopDriver());
    vcl::Application->Initialize();
    benchmark::Initialize(&argc, argv);
    ShareReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::_Exit(0);  // the assistant's threads are not taken down for a benchmark's end
}
