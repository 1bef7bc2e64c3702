// Opening the radio's playlist page: the listing of a record folder of 5,000
// recordings against hide lists of none and of 5,000 names, and against one of
// 5,000 names whose "Total" was damaged to 0x7fffffff. Each opening must stay
// well under half a second. The hide list costs one registry read per name,
// so its share follows the registry's cost per read.
#include "fm/engine/MainInfo.h"
#include "fm/window/Setup.h"
#include "tests/support/TestWorld.h"
#include "vcl/Forms.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Files = 5000;

// The world of the page: a record folder and a registry with the hide list.
struct Playlist {
    pellumo::testing::TestWorld World{"playlist-bench"};
    std::string Folder = World.Folder() + "/records/";
    vcl::TComponent* Owner = nullptr;

    Playlist() {
        fs::create_directories(World.Folder() + "/desktop");
        fs::permissions(World.Folder() + "/desktop", fs::perms::owner_all, fs::perm_options::replace);
        setenv("PELLUMO_MIXER", "none", 1);
        setenv("HOME", World.Folder().c_str(), 1);
        setenv("XDG_CONFIG_HOME", World.Folder().c_str(), 1);
        fs::create_directories(Folder);
        for (int i = 0; i < Files; ++i) std::ofstream(Folder + "2004_03_05@14_07_09_" + std::to_string(i) + ".wav");
        if (!vcl::Application) vcl::Application = new vcl::TApplication(nullptr);
        vcl::Application->Initialize();
        Owner = new vcl::TComponent(nullptr);
        TheMainInfo = new TMainInfo(Owner);
        TheMainInfo->FAudioPath = Folder;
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

void OpenPlaylist(benchmark::State& state, unsigned total) {
    const int names = static_cast<int>(state.range(0));
    World().WriteHideList(names, total ? total : static_cast<unsigned>(names));
    int rows = 0;
    for (auto _ : state) {
        TSetupDlg* dlg = vcl::Create<TSetupDlg>(World().Owner);
        dlg->PageControl->SetTabIndex(1);
        rows = dlg->PlayListView->Items()->Count();
        dlg->PageControl->SetTabIndex(0);
        vcl::TObject::Free(dlg);
    }
    state.counters["rows"] = rows;
}

// Argument: the number of hidden names.
void BM_OpenPlaylist(benchmark::State& state) { OpenPlaylist(state, 0); }
void BM_OpenPlaylistDamagedTotal(benchmark::State& state) { OpenPlaylist(state, 0x7fffffff); }

BENCHMARK(BM_OpenPlaylist)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPlaylistDamagedTotal)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
