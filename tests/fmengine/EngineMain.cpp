// The engine runs on the GUI thread of an application object, as in fm.
#include "EngineFixture.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display is needed
    const bool child = argc == 3 && std::string(argv[1]) == "--record-until-killed";
    if (!child) EngineTest::PrepareProcess();  // the child lives in its parent's world
    if (!vcl::Application) vcl::Application = new vcl::TApplication(nullptr);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Pellumo FM Radio");
    if (child) return RecordUntilKilled(argv[2]);
    return RUN_ALL_TESTS();
}
