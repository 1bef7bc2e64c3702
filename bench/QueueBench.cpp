// Draining the GUI thread's queue as a modal form's loop does: N posted
// messages handled one by one, the loop asking after each whether the
// program ends. The cost of a message must not grow with the queue, so
// 10,000 messages cost ten times what 1,000 do.
//   cmake --build build --target bench && build/bin/pellumo-queue-bench
#include "vcl/Forms.h"
#include "win32/driver/Driver.h"
#include "win32/window.h"

#include <benchmark/benchmark.h>

namespace {

int Handled = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) ++Handled;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void BM_DrainPostedMessages(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    pellumo::win32::WindowSpec spec;
    spec.className = "QueueBench";
    spec.proc = CountingProc;
    spec.displayed = false;
    const HWND target = pellumo::win32::CreateWindowFromSpec(spec);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) PostMessageA(target, WM_USER, 0, 0);
        Handled = 0;
        state.ResumeTiming();
        while (Handled < count) {
            vcl::Application->HandleMessage();
            if (vcl::Application->Terminated()) break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    DestroyWindow(target);
}
BENCHMARK(BM_DrainPostedMessages)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    pellumo::win32::InstallDriver(pellumo::win32::MakeNullDriver());
    vcl::Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
