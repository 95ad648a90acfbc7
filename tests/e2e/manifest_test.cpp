// Each program's manifest, read back out of the built executable under Wine by manifest_driver.exe:
// the resource as the file stores it, and what the loader makes of it (the run level Windows grants
// and the Windows versions the program declares, which keep compatibility shims and the "might not
// have installed correctly" prompt away).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/wine.h"

namespace
{

// Windows Vista, 7, 8, 8.1, and 10 and 11.
const std::vector<std::string> kSupportedOs = {
    "os={e2011457-1546-43c5-a5fe-008deee3d3f0}", "os={35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "os={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "os={1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "os={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

TEST(Manifest, EachProgramCarriesItsManifestWithItsRunLevelAndTheWindowsVersionsItIsBuiltFor)
{
    const struct {
        const char* program;
        const char* level; // as the loader reports it: 1 as invoker, 3 administrator
    } cases[] = {
        {"tarsenel", "level=3 uiaccess=0"},
        {"velbrin", "level=1 uiaccess=0"},
    };
    e2e::MakeDirectories(e2e::HostPath("C:\\manifest"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string program = std::string("C:\\manifest\\") + c.program + ".exe";
        const std::string copy = std::string("C:\\manifest\\") + c.program + ".manifest";
        e2e::CopyFile(e2e::DistProgram(std::string(c.program) + ".exe"), e2e::HostPath(program));
        e2e::RemoveFile(e2e::HostPath(copy));

        e2e::RunResult run = e2e::Run(e2e::TestProgram("manifest_driver.exe"), {program, copy});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        std::vector<std::string> lines;
        std::istringstream out(run.out);
        for (std::string line; std::getline(out, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        std::vector<std::string> expected = {"ids=1", c.level};
        expected.insert(expected.end(), kSupportedOs.begin(), kSupportedOs.end());
        EXPECT_EQ(lines, expected);
        // The one manifest in the file is the one kept in resources/, byte for byte.
        EXPECT_EQ(e2e::ReadFile(e2e::HostPath(copy)),
                  e2e::ReadFile(std::string(SOURCE_DIR) + "/resources/" + c.program + ".manifest"));
    }
}

} // namespace
