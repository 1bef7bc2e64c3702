// pellumo-mixer as a user meets it: its answers, its complaints and its exit codes.
#include "tests/support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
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
    // The tool where no file may grow (ulimit -f 0), as on a full disk; what
    // it says comes through a pipe, which the limit does not touch.
    ToolRun ToolOnAFullDisk(const std::string& args, const std::string& desktop) const {
        const std::string command = "ulimit -f 0 && trap '' XFSZ && PELLUMO_DESKTOP='" + desktop + "' exec " +
                                    MIXER_TOOL + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return {};
        std::string said;
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) said.append(buffer, n);
        const int status = ::pclose(pipe);
        return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", said};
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

// A disk that refuses the new state: the line keeps its values, nothing
// half-written stays behind, and the tool says why.
TEST_F(MixerTool, AWriteTheDiskRefusesIsNamedWithItsReason) {
    ASSERT_EQ(Tool("set 10%", Desktop()).code, 0);
    const std::string before = Slurp(Desktop() + "/mixer");
    const ToolRun r = ToolOnAFullDisk("set 50%", Desktop());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "pellumo-mixer: cannot write the session mixer in " + Desktop() + ": " + std::strerror(EFBIG) +
                         "\n");
    EXPECT_EQ(Slurp(Desktop() + "/mixer"), before);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(Desktop())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"mixer", "mixer.lock"}));
}

}  // namespace
