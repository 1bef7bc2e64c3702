// DrawText on captions of 1 KB to 100 KB, one long word and ordinary words,
// measured with word breaks, and a line full of access-key marks drawn: the
// time grows with the text, not its square.
//   cmake --build build --target bench && build/bin/pellumo-drawtext-bench
#include "win32/Windows.h"
#include "win32/driver/Driver.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Caption(int64_t bytes, bool words) {
    std::string text;
    while (static_cast<int64_t>(text.size()) < bytes) text += words ? "station " : "xxxxxxxx";
    text.resize(static_cast<size_t>(bytes));
    return text;
}

void Measure(benchmark::State& state, bool words) {
    const std::string text = Caption(state.range(0), words);
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf{};
    lf.lfHeight = -11;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirectA(&lf);
    SelectObject(dc, font);
    for (auto _ : state) {
        RECT r{0, 0, 200, 0};
        benchmark::DoNotOptimize(
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX));
    }
    state.SetComplexityN(state.range(0));
    DeleteDC(dc);
    DeleteObject(font);
}

// A line of "&a&a...", drawn on a bitmap.
void BM_DrawMarks(benchmark::State& state) {
    std::string text;
    while (static_cast<int64_t>(text.size()) < state.range(0)) text += "&a";
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 400, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (auto _ : state) {
        RECT r{0, 0, 400, 40};
        benchmark::DoNotOptimize(DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE));
    }
    state.SetComplexityN(state.range(0));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void BM_OneLongWord(benchmark::State& state) { Measure(state, false); }
void BM_Words(benchmark::State& state) { Measure(state, true); }

BENCHMARK(BM_OneLongWord)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_Words)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);
BENCHMARK(BM_DrawMarks)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The Qt driver's text, without windows.
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDesktopDriver());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
