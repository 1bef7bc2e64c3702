// pellumo-mixer as a user meets it: its answers, its complaints and its exit codes.
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MixerTool : public ::testing::Test {
protected:
    // The tool with the session folder given; arguments are plain words.
    ToolRun Tool(const std::string& args, const std::string& desktop) const {
        const std::string command = "PELLUMO_DESKTOP='" + desktop + "' " + MIXER_TOOL + " " + args + " >'" + FDir +
                                    "/out' 2>'" + FDir + "/err'";
        const int status = std::system(command.c_str());
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(FDir + "/out"), Slurp(FDir + "/err")};
    }
    std::string Desktop() const { return FDir + "/desktop"; }
    pellumo::testing::TempFolder FTemp{"mixer-tool"};
    std::string FDir = FTemp.Path();
};

TEST_F(MixerTool, SetsAndReadsTheMasterLine) {
    ToolRun r = Tool("set 50% mute", Desktop());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Front Left: 32768 [50%] [off]"), std::string::npos) << r.out;
    r = Tool("set 100,65535 unmute", Desktop());
    EXPECT_EQ(r.code, 0) << r.err;
    r = Tool("get", Desktop());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Front Left: 100 [0%] [on]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Front Right: 65535 [100%] [on]"), std::string::npos) << r.out;
}

TEST_F(MixerTool, SaysWhatIsWrongAndExitsWithItsCode) {
    const struct {
        const char* args;
        int code;
        const char* said;  // on standard error
    } cases[] = {
        {"set 101%", 2, "bad volume \"101%\""},
        {"set 65536", 2, "bad volume \"65536\""},
        {"set 5,", 2, "bad volume \"5,\""},
        {"set loud", 2, "bad volume \"loud\""},
        {"set", 2, "\"set\" needs"},
        {"get 5", 2, "\"get\" takes no values"},
        {"frobnicate", 2, "unknown command \"frobnicate\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = Tool(c.args, Desktop());
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const ToolRun help = Tool("--help", Desktop());
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage:"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);

    // A session folder open to others is refused and named, as pellumo-send does.
    ASSERT_EQ(mkdir(Desktop().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Desktop().c_str(), 0755), 0);
    const ToolRun refused = Tool("get", Desktop());
    EXPECT_EQ(refused.code, 3);
    EXPECT_NE(refused.err.find("\"" + Desktop() + "\""), std::string::npos) << refused.err;
}

}  // namespace
