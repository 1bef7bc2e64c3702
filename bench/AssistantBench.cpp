// The assistant's animation loading on our sample actor: the LZRW1-KH
// decoder beside liblz4's decoder on the same animation data, and the frame
// region building. Throughput in MB/s of decompressed animation data.
#include "assistant/oaActor.h"
#include "assistant/oaBitmap.h"
#include "assistant/oaLZRWKH.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <iostream>
#include <vector>

namespace {

void ReportMBs(benchmark::State& state, size_t bytesPerIteration) {
    // SetBytesProcessed makes the library report a bytes_per_second counter. The callers pass
    // decompressed (or strip) bytes, so the rate measures output data, not compressed input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
}

struct Animation {
    std::vector<BYTE> lzrw;   // the resource as stored in the library
    TLzrwOutput plain;        // decompressed
    std::vector<char> lz4;    // the same data compressed with LZ4
};

struct Sample {
    WORD width = 0, height = 0;
    BYTE transparent = 0;
    std::vector<Animation> animations;
    size_t plainBytes = 0;
};

// Builds the sample once: the function-local static is initialised by the lambda on the first
// call. Every benchmark and main then share the same data, and loading stays outside the timed
// loops. Each animation, taken by 1-based index, is read as an RCDATA resource and decoded into
// plain. That plain data is then compressed with LZ4, so both decoders yield the same output
// bytes.
const Sample& LoadSample() {
    static Sample sample = [] {
        Sample s;
        TAssistantActor actor;
        actor.SetFileName(SAMPLE_ACTOR);
        s.width = actor.GetFrameWidth();
        s.height = actor.GetFrameHeight();
        s.transparent = actor.GetTransparentIndex();
        for (WORD i = 1; i <= actor.GetAnimationCount(); ++i) {
            HRSRC res = FindResourceA(actor.Module(), MAKEINTRESOURCEA(actor.GetAnimation(i)->ResourceID), RT_RCDATA);
            const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(actor.Module(), res)));
            Animation a;
            a.lzrw.assign(bytes, bytes + SizeofResource(actor.Module(), res));
            LzrwDecompressStream(a.lzrw.data(), a.lzrw.size(), a.plain);
            // First sizes the buffer to LZ4's worst case for this input. The next line shrinks it
            // to the length LZ4_compress_default actually wrote.
            a.lz4.resize(LZ4_compressBound(static_cast<int>(a.plain.size())));
            a.lz4.resize(LZ4_compress_default(reinterpret_cast<const char*>(a.plain.data()), a.lz4.data(),
                                              static_cast<int>(a.plain.size()), static_cast<int>(a.lz4.size())));
            s.plainBytes += a.plain.size();
            s.animations.push_back(std::move(a));
        }
        return s;
    }();
    return sample;
}

void LzrwDecoder(benchmark::State& state) {
    const Sample& s = LoadSample();
    TLzrwOutput out;
    for (auto _ : state) {
        for (const Animation& a : s.animations) {
            // Each decode starts from an empty output, so the timed work is one animation's decode
            // at a time.
            out.clear();
            LzrwDecompressStream(a.lzrw.data(), a.lzrw.size(), out);
            // Keeps the decoded result observable, so the compiler cannot drop the decode as
            // unused.
            benchmark::DoNotOptimize(out.data());
        }
    }
    ReportMBs(state, s.plainBytes);
}

void Lz4Decoder(benchmark::State& state) {
    const Sample& s = LoadSample();
    std::vector<char> out;
    for (auto _ : state) {
        for (const Animation& a : s.animations) {
            // The capacity passed to LZ4 is exactly the known decompressed size of this animation.
            out.resize(a.plain.size());
            LZ4_decompress_safe(a.lz4.data(), out.data(), static_cast<int>(a.lz4.size()), static_cast<int>(out.size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    ReportMBs(state, s.plainBytes);
}

// Region building over every frame of every animation, as each load does.
void FrameRegions(benchmark::State& state) {
    const Sample& s = LoadSample();
    TRegionBuilder builder;
    size_t stripBytes = 0;
    for (auto _ : state) {
        stripBytes = 0;
        for (const Animation& a : s.animations) {
            int32_t n = 0;
            // Decoded data is read as a 4-byte frame count n, then 13 bytes per frame, then one
            // strip whose rows hold all n frames side by side. memcpy reads the count without an
            // aligned load.
            std::memcpy(&n, a.plain.data(), 4);
            const BYTE* strip = a.plain.data() + 4 + 13 * n;
            // One strip row spans all frames. For example, n=8 and width=100 give a stride of 800,
            // so frame 3's row 2 starts at strip + 2*800 + 300 = 1900.
            const size_t stride = static_cast<size_t>(n) * s.width;
            for (int f = 0; f < n; ++f) {
                for (int y = 0; y < s.height; ++y) {
                    const BYTE* row = strip + y * stride + static_cast<size_t>(f) * s.width;
                    const BYTE t = s.transparent;
                    // A pixel counts as part of the region when its palette index differs from the
                    // transparent index.
                    builder.AddRow(y, s.width, [row, t](int x) { return row[x] != t; });
                }
                // Each frame's region handle is deleted at once, so handles do not accumulate
                // across iterations.
                DeleteObject(builder.Make(s.width, s.height));
            }
            // Adds only strip bytes, so this rate excludes the count and the per-frame headers.
            stripBytes += stride * s.height;
        }
    }
    ReportMBs(state, stripBytes);
}

BENCHMARK(LzrwDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(Lz4Decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameRegions)->Unit(benchmark::kMillisecond);

// The side-by-side summary in MB/s (10^6 bytes of decompressed data a second).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            // Only runs carrying bytes_per_second, which ReportMBs sets, enter the summary.
            // Dividing by 1e6 gives MB/s.
            if (rate != run.counters.end()) FSummary.emplace_back(run.benchmark_name(), rate->second.value / 1e6);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const auto& [name, mbs] : FSummary) std::printf("%-14s %10.1f MB/s\n", name.c_str(), mbs);
    }

private:
    std::vector<std::pair<std::string, double>> FSummary;
};

}  // namespace

int main(int argc, char** argv) {
    // Loading here prints the sizes before any benchmark runs and warms the shared static.
    const Sample& s = LoadSample();
    size_t lzrw = 0, lz4 = 0;
    for (const Animation& a : s.animations) {
        lzrw += a.lzrw.size();
        lz4 += a.lz4.size();
    }
    std::cout << "sample actor: " << s.animations.size() << " animations, " << s.plainBytes
              << " bytes decompressed; LZRW1-KH " << lzrw << " bytes, LZ4 " << lz4 << " bytes\n";
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
