// The DLL search that both programs limit to the system directory first thing, under Wine.
//
// What Wine can show of it: the order of the calls, in its relay trace, and where a bare-name load
// made after the call finds its DLL. (DLLs that Wine's own system DLLs load still come from the
// program's folder under a native-first override, whatever the program did first; Windows 8 and
// later apply the limit to those loads too.)
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/wine.h"

namespace
{

// The relay trace that support/wine.cpp sets up for the whole run, to see the dialogs.
const char kDialogRelay[] = "user32.MessageBoxA";

void SetRelayInclude(const std::string& entries)
{
    TRACED(e2e::ImportRegistry("[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\n\"RelayInclude\"=\"" + entries + "\"\n"));
}

uint32_t Little32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

struct Call {
    std::string function; // dll.function, as the trace names it
    std::string arguments;
    uint32_t returnAddress;
};

// The calls in a relay trace, in order: lines "<thread>:Call <dll>.<function>(<arguments>) ret=<address>".
std::vector<Call> Calls(const std::string& trace)
{
    std::vector<Call> calls;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t call = line.find(":Call ");
        const size_t open = line.find('(', call);
        const size_t ret = line.rfind(") ret=");
        if (call == std::string::npos || open == std::string::npos || ret == std::string::npos || ret < open) continue;
        const std::string function = line.substr(call + 6, open - call - 6);
        if (function.find('.') == std::string::npos || function.find(' ') != std::string::npos) continue;
        calls.push_back({function, line.substr(open + 1, ret - open - 1),
                         static_cast<uint32_t>(std::stoul(line.substr(ret + 6), nullptr, 16))});
    }
    return calls;
}

class DllSearch : public ::testing::Test
{
  protected:
    void TearDown() override { SetRelayInclude(kDialogRelay); }
};

TEST_F(DllSearch, EachProgramLimitsTheSearchBeforeItsFirstCallIntoAnotherSystemDll)
{
    // ole32's COM calls are forwarded to combase, under whose name the trace shows them.
    SetRelayInclude("KERNEL32.SetDefaultDllDirectories;user32.*;advapi32.*;ole32.*;oleaut32.*;combase.*");
    const struct {
        const char* program;
        std::vector<std::string> words; // a run that reads the registry and, for the installer, uses COM
    } cases[] = {
        {"tarsenel.exe", {"silent"}},
        {"velbrin.exe", {"LIST"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // The trace holds the calls of every process that Wine runs meanwhile and of the system DLLs'
        // start-up; the program's own calls are those that return into its image. Wine loads it at
        // its preferred base.
        const std::string file = e2e::ReadFile(e2e::DistProgram(c.program));
        const size_t optionalHeader = Little32(file, 0x3c) + 24;
        const uint32_t imageBase = Little32(file, optionalHeader + 28);
        const uint32_t imageEnd = imageBase + Little32(file, optionalHeader + 56);

        e2e::RunResult run = e2e::Run(e2e::DistProgram(c.program), c.words);
        std::vector<Call> own;
        for (const Call& call : Calls(run.err))
            if (call.returnAddress >= imageBase && call.returnAddress < imageEnd) own.push_back(call);
        // The limit, then at least one call into the DLLs watched (the run shows none before it).
        ASSERT_GE(own.size(), 2u) << run.err.substr(0, 4000);
        EXPECT_EQ(own[0].function, "KERNEL32.SetDefaultDllDirectories");
        EXPECT_EQ(own[0].arguments, "00000800"); // LOAD_LIBRARY_SEARCH_SYSTEM32
    }
}

TEST_F(DllSearch, ABareNameLoadAfterTheLimitIgnoresADllPlantedBesideTheProgram)
{
    e2e::MakeDirectories(e2e::HostPath("C:\\planted"));
    e2e::CopyFile(e2e::TestProgram("dll_search_driver.exe"), e2e::HostPath("C:\\planted\\dll_search_driver.exe"));
    e2e::CopyFile(e2e::TestProgram("planted/version.dll"), e2e::HostPath("C:\\planted\\version.dll"));
    // Native first, as Windows searches for a DLL that is not a known DLL.
    const std::map<std::string, std::string> nativeFirst = {{"WINEDLLOVERRIDES", "mscoree,mshtml=;version=n,b"}};
    const struct {
        const char* word;
        const char* loaded;
    } cases[] = {
        {"unlimited", "C:\\planted\\version.dll"}, // the plant works
        {"limited", "C:\\windows\\system32\\version.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        e2e::RunResult run =
            e2e::Run(e2e::HostPath("C:\\planted\\dll_search_driver.exe"), {c.word}, "C:\\planted", nativeFirst);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string(c.loaded) + "\r\n");
    }
}

} // namespace
