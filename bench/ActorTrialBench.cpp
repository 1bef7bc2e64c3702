// What trying an actor library in a process of its own costs each load: the
// trial alone (the helper's start, the loader, GetActorInfo, unloading, the
// wait), and the actor's whole opening and closing with it, beside loading
// the library alone, in a process the size of the tutor panel (100 MB
// touched, a few threads). Goal: the trial below 20 ms.
//   cmake --build build --target bench && build/bin/pellumo-actor-trial-bench
#include "assistant/oaActor.h"
#include "win32/module.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

// The panel's weight: its memory is copied on write into the child, so the
// fork's cost grows with the pages mapped.
class PanelSizedProcess {
public:
    PanelSizedProcess() : FBallast(new char[BallastBytes]) {
        std::memset(FBallast.get(), 1, BallastBytes);
        for (int i = 0; i < 4; ++i)
            FThreads.emplace_back([this] {
                std::unique_lock<std::mutex> lock(FLock);
                FWake.wait(lock, [this] { return FStop; });
            });
    }
    ~PanelSizedProcess() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
        }
        FWake.notify_all();
        for (auto& t : FThreads) t.join();
    }

private:
    static constexpr size_t BallastBytes = 100u << 20;
    std::unique_ptr<char[]> FBallast;
    std::vector<std::thread> FThreads;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
};

double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The time is the wait for the trial; "trial_cpu" the CPU its process took.
void Trial(benchmark::State& state) {
    PanelSizedProcess panel;
    const double before = ChildrenCpuMs();
    for (auto _ : state) {
        if (!pellumo::win32::LibraryLoadsApart(SAMPLE_ACTOR, "GetActorInfo")) state.SkipWithError("refused");
    }
    state.counters["trial_cpu_ms"] = benchmark::Counter((ChildrenCpuMs() - before) / state.iterations());
}

void OpenAndClose(benchmark::State& state) {
    PanelSizedProcess panel;
    TAssistantActor actor;
    for (auto _ : state) {
        actor.SetFileName(SAMPLE_ACTOR);
        actor.SetFileName("");
    }
}

void LoadLibraryAlone(benchmark::State& state) {
    PanelSizedProcess panel;
    for (auto _ : state) FreeLibrary(LoadLibraryA(SAMPLE_ACTOR));
}

}  // namespace

BENCHMARK(Trial)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(OpenAndClose)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(LoadLibraryAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
