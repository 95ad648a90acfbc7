// Running a child program: the command line it gets, where it runs, its exit code, and the box
// when it cannot be created.
#include <string>

#include "installer/installer_output.h"
#include "installer/process_runner.h"
#include "tests/unit/machine_test.h"

namespace
{

// The caption of the error box shown when a child cannot be created.
const char kCaption[] = "Failed to create process";
const CommandPlace kInDirectory = kCommandInCurrentDirectory;
const CommandPlace kAsGiven = kCommandAsGiven;

class ProcessRunnerTest : public MachineTest
{
  protected:
    // Runs the command as the installer does, with its output.
    static bool Run(const char* command, CommandPlace place, OsDword* exitCode)
    {
        // A new installer output is made for each run. Its messages are later read back from
        // kInstallerLog.
        Output output = MakeInstallerOutput();
        return RunProcess(output, command, place, exitCode);
    }
};

// kInDirectory joins the current directory to the program, the command's first word, and quotes
// the result; the rest follows unchanged. kAsGiven passes the command through untouched. For
// example, "QF51730b.exe -s -a -s" in C:\pkg becomes "\"C:\pkg\QF51730b.exe\" -s -a -s".
TEST_F(ProcessRunnerTest, ProgramIsTakenFromTheQuotedCurrentDirectoryOnlyWhenAsked)
{
    struct Case {
        const char* label;
        const char* currentDirectory;
        std::string command;
        CommandPlace place;
        std::string commandLine; // as the child got it
        std::string program;     // the program that ran
    };
    // A package folder with blanks in its path, the setup program in it and that program's words; and
    // the command that removes the prior fix, given whole.
    const char* documents = "C:\\Documents and Settings\\adm\\pkg";
    const std::string setup = std::string(documents) + "\\kvn4.22.00pf2Server.exe";
    const std::string setupWords = " -SMS /V\"/qn REBOOT=ReallySuppress \"";
    const char* remove = "C:\\WINDOWS\\system32\\msiexec /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn";
    // For the root directory, "C:\" already ends with a backslash, so no second one is added. For
    // a quoted program, its own quotes are dropped and the whole quoted name is joined to the
    // directory.
    const Case cases[] = {
        {"program with words", "C:\\pkg", "QF51730b.exe -s -a -s", kInDirectory, "\"C:\\pkg\\QF51730b.exe\" -s -a -s",
         "C:\\pkg\\QF51730b.exe"},
        {"program alone", "C:\\pkg", "QF51730b.exe", kInDirectory, "\"C:\\pkg\\QF51730b.exe\"",
         "C:\\pkg\\QF51730b.exe"},
        {"directory with blanks, a program at its first blank", documents, "kvn4.22.00pf2Server.exe" + setupWords,
         kInDirectory, "\"" + setup + "\"" + setupWords, setup},
        {"root directory, one backslash", "C:\\", "QF51730b.exe -s", kInDirectory, "\"C:\\QF51730b.exe\" -s",
         "C:\\QF51730b.exe"},
        {"quoted program with a blank", "C:\\pkg", "\"my setup.exe\" /a", kInDirectory, "\"C:\\pkg\\my setup.exe\" /a",
         "C:\\pkg\\my setup.exe"},
        {"as given", documents, remove, kAsGiven, remove, "C:\\WINDOWS\\system32\\msiexec.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::SetCurrentDirectory(c.currentDirectory);
        fake::AddProgram(c.program);
        // This program would be started if "C:\Documents and Settings\..." reached the child
        // unquoted. The expected program proves it was not.
        fake::AddProgram("C:\\Documents.exe"); // what an unquoted path would start
        EXPECT_TRUE(Run(c.command.c_str(), c.place, nullptr));
        ASSERT_EQ(fake::StartedProcesses().size(), 1u);
        EXPECT_EQ(fake::StartedProcesses()[0].commandLine, c.commandLine);
        EXPECT_EQ(fake::StartedProcesses()[0].program, c.program);
        EXPECT_EQ(fake::StartedProcesses()[0].currentDirectory, c.currentDirectory);
        // A successful start shows no box and leaves no handle open.
        EXPECT_TRUE(fake::Dialogs().empty());
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

TEST_F(ProcessRunnerTest, ChildsExitCodeIsHandedBackWithResult0)
{
    // The child's code is handed back unchanged, whatever it is, and Run still returns true. Run's
    // result tells only whether the child was started and waited for.
    const OsDword codes[] = {0, 1, 1603, 1641, 3010, 0xC0000005u};
    for (OsDword code : codes) {
        SCOPED_TRACE("exit code " + std::to_string(code));
        fake::Reset();
        fake::AddProgram("C:\\pkg\\setup.exe", code);
        // exitCode is preset to 12345 so the test can tell it was overwritten.
        OsDword exitCode = 12345;
        EXPECT_TRUE(Run("setup.exe", kInDirectory, &exitCode));
        EXPECT_EQ(exitCode, code);
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
    // A null exitCode is accepted, and the code is then not handed back.
    EXPECT_TRUE(Run("setup.exe", kInDirectory, nullptr)) << "no place for the exit code";
}

TEST_F(ProcessRunnerTest, UnreadableExitCodeIsNotHandedBackAsSuccess)
{
    fake::AddProgram("C:\\pkg\\setup.exe", 0);
    fake::Fail("OsGetExitCodeProcess", OS_ERROR_ACCESS_DENIED);
    OsDword exitCode = 0;
    EXPECT_TRUE(Run("setup.exe", kInDirectory, &exitCode));
    // Run still returns true, but exitCode is set to something other than 0, so a caller cannot
    // mistake an unread code for success.
    EXPECT_NE(exitCode, 0u);
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

// The box quotes the command line; the log line adds the Windows error that says why.
TEST_F(ProcessRunnerTest, ChildThatCannotBeCreatedShowsTheBoxLogsTheWindowsErrorAndGives1)
{
    struct Case {
        const char* label;
        const char* command;
        CommandPlace place;
        const char* failCall; // fails with access denied (5)
        std::string text;
        const char* error;
    };
    // Without a failCall, the missing program gives Windows error 2. When the current directory
    // cannot be read, the box shows the command as given, because no path could be built.
    const Case cases[] = {
        {"missing program, in the current directory", "missing.exe -a", kInDirectory, nullptr,
         "Failed to create process for \"C:\\pkg\\missing.exe\" -a", " (Windows error 2)"},
        {"missing program, as given", "C:\\nowhere\\missing.exe -a", kAsGiven, nullptr,
         "Failed to create process for C:\\nowhere\\missing.exe -a", " (Windows error 2)"},
        {"creation refused", "setup.exe", kInDirectory, "OsCreateProcess",
         "Failed to create process for \"C:\\pkg\\setup.exe\"", " (Windows error 5)"},
        {"current directory unreadable", "setup.exe /a", kInDirectory, "OsGetCurrentDirectory",
         "Failed to create process for setup.exe /a", " (Windows error 5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::AddProgram("C:\\pkg\\setup.exe");
        if (c.failCall) fake::Fail(c.failCall, OS_ERROR_ACCESS_DENIED);
        OsDword exitCode = 12345;
        EXPECT_FALSE(Run(c.command, c.place, &exitCode));
        // exitCode is left as it was when no child was created.
        EXPECT_EQ(exitCode, 12345u);
        EXPECT_TRUE(fake::StartedProcesses().empty());
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].text, c.text);
        EXPECT_EQ(fake::Dialogs()[0].caption, kCaption);
        EXPECT_EQ(fake::Dialogs()[0].type, static_cast<unsigned>(OS_MB_OK | OS_MB_ICONERROR));
        // The log gets exactly one line: the box text followed by the Windows error in
        // parentheses.
        EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{c.text + c.error});
    }
}

// kAsGiven needs no current directory, so failing to read it does not stop the start.
TEST_F(ProcessRunnerTest, CurrentDirectoryUnreadableStillRunsACommandGivenWhole)
{
    fake::AddProgram("C:\\pkg\\setup.exe");
    fake::Fail("OsGetCurrentDirectory", OS_ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Run("setup.exe /a", kAsGiven, nullptr));
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine, "setup.exe /a");
}

TEST_F(ProcessRunnerTest, LongCommandLinesAreNeverCutAndOneTooLongIsNotStarted)
{
    // CreateProcess takes at most 32767 characters, the NUL included.
    fake::AddProgram("C:\\pkg\\setup.exe");
    // "setup.exe " is 10 characters, so the command is 32766 characters long. With its NUL that is
    // exactly 32767.
    const std::string longest = "setup.exe " + std::string(32766 - 10, 'a');
    EXPECT_TRUE(Run(longest.c_str(), kAsGiven, nullptr));
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine, longest);

    struct Case {
        const char* label;
        std::string command;
        CommandPlace place;
    };
    // In the second case, 32758 characters gain a quote plus "C:\pkg\" in front and a closing
    // quote after the program. Those 9 characters make 32767, and 32768 with the NUL.
    const Case cases[] = {
        {"one character too many", longest + "a", kAsGiven},
        // Fits as given, but not with "C:\pkg\" and two quotes in front.
        {"too long once prefixed", longest.substr(0, longest.size() - 8), kInDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::AddProgram("C:\\pkg\\setup.exe");
        EXPECT_FALSE(Run(c.command.c_str(), c.place, nullptr));
        EXPECT_TRUE(fake::StartedProcesses().empty());
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        // rfind with position 0 checks that the text starts with this prefix. In both cases the
        // box shows the command as given, not prefixed.
        EXPECT_EQ(fake::Dialogs()[0].text.rfind("Failed to create process for setup.exe aaa", 0), 0u);
        // Logged too, cut to the longest log line.
        std::vector<std::string> log = LogMessages(kInstallerLog);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("Failed to create process for setup.exe aaa", 0), 0u);
    }
}

} // namespace
