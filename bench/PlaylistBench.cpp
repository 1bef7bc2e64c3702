// Opening the radio's playlist page: the listing of a record folder of 1,000,
// 5,000 and 20,000 recordings, each against a hide list of as many names;
// "best_ms" is the quickest opening (the others carry time of other programs
// on a shared machine) and "us_per_rec" its time beyond that of an empty
// folder (the dialog itself), per recording, to be compared across the sizes. Also
// 5,000 recordings without a hide list and with one whose "Total" was damaged
// to 0x7fffffff. Beside them the floor: the same folder read with each file's
// time and the same rows put into a bare QTreeWidget in one go.
// The goal: 20,000 recordings with 20,000 hidden names under 300 ms, at the
// same cost per recording as 1,000.
#include "fm/engine/MainInfo.h"
#include "fm/window/Setup.h"
#include "tests/support/TestWorld.h"
#include "vcl/Forms.h"

#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The world of the page: record folders of each size and a registry with the hide list.
struct Playlist {
    pellumo::testing::TestWorld World{"playlist-bench"};
    vcl::TComponent* Owner = nullptr;
    std::map<int, std::string> Folders;

    Playlist() {
        fs::create_directories(World.Folder() + "/desktop");
        fs::permissions(World.Folder() + "/desktop", fs::perms::owner_all, fs::perm_options::replace);
        setenv("PELLUMO_MIXER", "none", 1);
        setenv("HOME", World.Folder().c_str(), 1);
        setenv("XDG_CONFIG_HOME", World.Folder().c_str(), 1);
        if (!vcl::Application) vcl::Application = new vcl::TApplication(nullptr);
        vcl::Application->Initialize();
        Owner = new vcl::TComponent(nullptr);
        TheMainInfo = new TMainInfo(Owner);
    }

    // A folder of files recordings, made once.
    const std::string& Folder(int files) {
        std::string& folder = Folders[files];
        if (!folder.empty()) return folder;
        folder = World.Folder() + "/records-" + std::to_string(files) + "/";
        fs::create_directories(folder);
        for (int i = 0; i < files; ++i) std::ofstream(folder + "2004_03_05@14_07_09_" + std::to_string(i) + ".wav");
        return folder;
    }

    // Hidden names of recordings that are gone, so that every file is listed.
    void WriteHideList(int names, unsigned total) {
        std::ofstream reg(std::getenv("PELLUMO_REGISTRY"));
        reg << "Windows Registry Editor Version 5.00\n\n";
        if (names == 0) return;
        char dword[16];
        std::snprintf(dword, sizeof dword, "dword:%08x", total);
        reg << "[HKEY_CURRENT_USER\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile]\n"
            << "\"Total\"=" << dword << "\n";
        for (int i = 1; i <= names; ++i) reg << "\"" << i << "\"=\"gone_" << i << ".wav\"\n";
    }
};

Playlist& World() {
    static Playlist world;
    return world;
}

// One opening of the page on the given folder and hide list; the rows listed.
int OpenOnce() {
    TSetupDlg* dlg = vcl::Create<TSetupDlg>(World().Owner);
    dlg->PageControl->SetTabIndex(1);
    const int rows = dlg->PlayListView->Items()->Count();
    dlg->PageControl->SetTabIndex(0);
    vcl::TObject::Free(dlg);
    return rows;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The quickest of a few openings: on a shared machine the others carry
// time that is not theirs.
double QuickestOpening(int times, int* rows = nullptr) {
    double best = 1e9;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        const int listed = OpenOnce();
        best = std::min(best, Seconds(start));
        if (rows) *rows = listed;
    }
    return best;
}

// What the dialog costs without any recording: the part of an opening that
// does not grow with the folder.
double FixedCost() {
    static const double fixed = [] {
        TheMainInfo->FAudioPath = World().Folder(0);
        World().WriteHideList(0, 0);
        OpenOnce();
        return QuickestOpening(9);
    }();
    return fixed;
}

void OpenPlaylist(benchmark::State& state, unsigned total) {
    const int files = static_cast<int>(state.range(0));
    const int names = static_cast<int>(state.range(1));
    FixedCost();
    TheMainInfo->FAudioPath = World().Folder(files);
    World().WriteHideList(names, total ? total : static_cast<unsigned>(names));
    // The program read its registry file at its start, long before the page opens.
    int rows = OpenOnce();
    double best = 1e9;
    for (auto _ : state) best = std::min(best, QuickestOpening(1, &rows));
    state.counters["rows"] = rows;
    state.counters["best_ms"] = best * 1e3;
    // Microseconds per recording of the quickest opening, beyond the fixed cost.
    if (files) state.counters["us_per_rec"] = (best - FixedCost()) / files * 1e6;
}

// Arguments: recordings, hidden names.
void BM_OpenPlaylist(benchmark::State& state) { OpenPlaylist(state, 0); }
void BM_OpenPlaylistDamagedTotal(benchmark::State& state) { OpenPlaylist(state, 0x7fffffff); }

// The floor: what any listing of the folder costs, read and shown.
void BM_ListingFloor(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const std::string& folder = World().Folder(files);
    double best = 1e9;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        QList<QTreeWidgetItem*> rows;
        for (const auto& entry : fs::directory_iterator(folder)) {
            struct stat info {};
            ::stat(entry.path().c_str(), &info);
            char date[32];
            std::snprintf(date, sizeof date, "%ld", static_cast<long>(info.st_mtime));
            rows.append(new QTreeWidgetItem(
                QStringList{QString::fromStdString(entry.path().filename().string()), QString::fromLatin1(date)}));
        }
        QTreeWidget tree;
        tree.setColumnCount(2);
        tree.setUniformRowHeights(true);
        tree.insertTopLevelItems(0, rows);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
        best = std::min(best, Seconds(start));
    }
    state.counters["best_ms"] = best * 1e3;
    state.counters["us_per_rec"] = best / files * 1e6;
}

BENCHMARK(BM_OpenPlaylist)
    ->Args({0, 0})
    ->Args({1000, 1000})
    ->Args({5000, 5000})
    ->Args({20000, 20000})
    ->Args({5000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_OpenPlaylistDamagedTotal)->Args({5000, 5000})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListingFloor)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
