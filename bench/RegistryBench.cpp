// The registry file: parsing 10,000 and 80,000 keys (linear in the file's
// size), a read of a file that has not changed (no parse), one value written
// into a file of 10,000 keys, and a thousand values written as one.
//   cmake --build build --target bench && build/bin/pellumo-registry-bench
#include "win32/registry.h"
#include "win32/registryfile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace hive = pellumo::win32::registry;

namespace {

std::string FileOfKeys(int64_t keys) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (int64_t k = 0; k < keys; ++k) {
        text += "\n[HKEY_CURRENT_USER\\Software\\Bench\\Group " + std::to_string(k % 100) + "\\Key " + std::to_string(k) +
                "]\n\"Name\"=\"value " + std::to_string(k) + "\"\n\"Number\"=dword:0000002a\n\"Data\"=hex:01,02,03,04\n";
    }
    return text;
}

// A registry file of `keys` keys in a private folder, named through the environment.
class BenchFile {
public:
    explicit BenchFile(int64_t keys) {
        char pattern[] = "/tmp/pellumo-registry-bench-XXXXXX";
        FFolder = ::mkdtemp(pattern);
        std::ofstream(FFolder + "/registry.reg", std::ios::binary) << FileOfKeys(keys);
        ::setenv("PELLUMO_REGISTRY", (FFolder + "/registry.reg").c_str(), 1);
    }
    ~BenchFile() { std::filesystem::remove_all(FFolder); }

private:
    std::string FFolder;
};

void BM_ParseKeys(benchmark::State& state) {
    const std::string bytes = FileOfKeys(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hive::ParseFile(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseKeys)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_ReadUnchangedFile(benchmark::State& state) {
    BenchFile file(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hive::QueryValue("Software\\Bench\\Group 7\\Key 5007", "Name"));
}
BENCHMARK(BM_ReadUnchangedFile)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WriteOneValue(benchmark::State& state) {
    BenchFile file(state.range(0));
    uint32_t n = 0;
    for (auto _ : state) {
        hive::Value v;
        v.type = hive::ValueType::DWord;
        v.number = ++n;
        hive::SetValue("Software\\Bench\\Group 7\\Key 5007", "Number", v);
    }
}
BENCHMARK(BM_WriteOneValue)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteAThousandValuesAsOne(benchmark::State& state) {
    BenchFile file(state.range(0));
    hive::CreateKey("Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
    for (auto _ : state) {
        hive::BeginBatch();
        for (int i = 1; i <= 1000; ++i) {
            hive::Value v;
            v.text = "recording " + std::to_string(i) + ".wav";
            hive::SetValue("Software\\Pellumo MultiMedia\\FM Radio\\DelFile", std::to_string(i), v);
        }
        hive::DeleteKey("Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
        hive::CreateKey("Software\\Pellumo MultiMedia\\FM Radio\\DelFile");
        hive::EndBatch();
    }
}
BENCHMARK(BM_WriteAThousandValuesAsOne)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
