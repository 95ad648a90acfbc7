// What e2e::Run gives back of a program under Wine, through exit_code_driver.exe: the exit code in
// full, where a Linux shell sees only its low 8 bits, and the program started with its words as Wine
// would have quoted them had it started the program itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/support/wine.h"

namespace
{

const char kStandIn[] = "C:\\run\\standin.exe";
const char kRecord[] = "C:\\run\\record.txt";

class RunOnWine : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        e2e::MakeDirectories(e2e::HostPath("C:\\run"));
        e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(kStandIn));
    }
    void SetUp() override { e2e::RemoveFile(e2e::HostPath(kRecord)); }
    static e2e::RunResult RunStandIn(const std::vector<std::string>& words, const std::string& exitCode = "0")
    {
        return e2e::Run(e2e::HostPath(kStandIn), words, "",
                        {{"STANDIN_RECORD", kRecord}, {"STANDIN_EXIT_STANDIN", exitCode}});
    }
};

TEST_F(RunOnWine, ExitCodeComesBackInFull)
{
    const struct {
        const char* code;
        int exitCode;
    } cases[] = {
        {"3010", 3010}, // 194 to a shell
        {"-1", -1},     // 255 to a shell
        {"256", 256},   // 0 to a shell: success
        {"259", 259},   // STILL_ACTIVE, which a wait that polled the exit code would take for a running program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("exit code ") + c.code);
        e2e::RunResult run = RunStandIn({}, c.code);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    }
}

TEST_F(RunOnWine, TheProgramGetsItsWordsAsWineQuotesThem)
{
    e2e::RunResult run = RunStandIn({"a b", "say \"hi\"", "", "C:\\dir with blank\\", "back\\slash"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(e2e::Lines(e2e::HostPath(kRecord)),
              std::vector<std::string>{"standin.exe|\"C:\\run\\standin.exe\" \"a b\" \"say \\\"hi\\\"\" \"\" "
                                       "\"C:\\dir with blank\\\\\" back\\slash|C:\\"});
}

} // namespace
