// Wexmore's choice of message for start results that no PATH can produce
// (the two commands differ only in their arguments): WinExec and MessageBoxA
// are replaced here by recording stand-ins, the rest is the real layer.
#include "wexmore/Wexmore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// WinExec takes the front entry on each call, so every case queues exactly one result per expected
// start, in call order.
std::vector<UINT> results;         // what the next WinExec calls return
std::vector<std::string> started;  // command lines, with the show command
std::vector<std::string> shown;    // caption|text|type|owner

}  // namespace

// Records the line plus its show command, as in "regsvr32 /s orbisk.dll #0", so the test can also
// check how each start was asked to show.
UINT WinExec(LPCSTR cmdLine, UINT showCmd) {
    started.push_back(std::string(cmdLine) + " #" + std::to_string(showCmd));
    const UINT result = results.front();
    results.erase(results.begin());
    return result;
}

// Always answers OK. The owner is kept only as present or absent, and the type as its number; the
// expected strings below use 0 with no owner.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    shown.push_back(std::string(caption) + "|" + text + "|" + std::to_string(type) + "|" + (owner ? "owner" : "none"));
    return IDOK;
}

namespace {

const std::string kFirst = "Norvik Malvora Register Tool|Can't find Orbisk.dll file.\n\nPlease check whether the file exists or not.|0|none";
const std::string kSecond = "Norvik Malvora Register Tool|Can't find Fendral.dll file.\n\nPlease check whether the file exists or not.|0|none";
const std::string kBoth = "Norvik Malvora Register Tool|Regsvr Orbisk.dll & Fendral.dll successfully.|0|none";

TEST(WexmoreRules, TheFirstMatchingRuleChoosesTheMessage) {
    // Left unset here so the version check lets both starts happen; every case below expects them.
    unsetenv("PELLUMO_WINVER");
    struct Case {
        UINT first, second;
        std::string message;  // empty: none
    };
    // The table bears out this order: a first result of 2 gives kFirst, else a second result of 2
    // gives kSecond, else both above 31 give kBoth. For example, 33/3 and 31/33 give nothing.
    const Case cases[] = {
        {2, 2, kFirst},    {2, 33, kFirst},  {2, 0, kFirst},
        {33, 2, kSecond},  {11, 2, kSecond}, {0, 2, kSecond},
        {33, 33, kBoth},   {32, 42, kBoth},
        {33, 3, ""},       {31, 33, ""},     {11, 11, ""},     {0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
        for (const char* args : {"", "1"}) {
            results = {c.first, c.second};
            started.clear();
            shown.clear();
            // WinMain takes a writable command line, so the argument is copied into a buffer that
            // fits "" or "1".
            char text[8];
            std::snprintf(text, sizeof text, "%s", args);
            EXPECT_EQ(WinMain(nullptr, nullptr, text, SW_SHOWNORMAL), 0);
            EXPECT_EQ(started, (std::vector<std::string>{"regsvr32 /s orbisk.dll #0", "regsvr32 /s Fendral.dll #0"}));
            // "1" must still start both commands but show no message.
            const bool silent = args[0] == '1';
            EXPECT_EQ(shown, (c.message.empty() || silent ? std::vector<std::string>{} : std::vector<std::string>{c.message}));
        }
    }
}

TEST(WexmoreRules, IsNt5OrLaterOnlyOnNtFromVersion5) {
    const std::pair<const char*, bool> cases[] = {
        {"nt:5.1", true}, {"nt:5.0", true}, {"nt:6.0", true}, {"nt:4.0", false}, {"9x", false}, {"fail", false}};
    for (const auto& [setting, expected] : cases) {
        setenv("PELLUMO_WINVER", setting, 1);
        EXPECT_EQ(IsNt5OrLater(), expected) << setting;
    }
    // Cleared so later tests do not inherit the last setting.
    unsetenv("PELLUMO_WINVER");
}

}  // namespace
