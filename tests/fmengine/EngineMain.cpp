// The engine runs on the GUI thread of an application object, as in fm.
#include "EngineFixture.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display is needed
    EngineTest::PrepareProcess();
    if (!vcl::Application) vcl::Application = new vcl::TApplication(nullptr);
    vcl::Application->Initialize();
    vcl::Application->SetTitle("Pellumo FM Radio");
    return RUN_ALL_TESTS();
}
