// Printing the list of installed qxFixes and removing them through the Windows Installer.
#include <string.h>

#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/output.h"
#include "common/windows_installer.h"
#include "maintenance/patch_listing.h"
#include "maintenance/patch_removal.h"
#include "tests/shared/velbrin_console.h"
#include "tests/unit/machine_test.h"
#include "tests/unit/qxfix_machine.h"

namespace
{

using namespace qxfix;

const char kLog[] = "C:\\velbrin.log";

// Builds a record of product A whose uninstall command names patchCode, the form the removal reads
// its codes from. memset zeroes every field first, so bytes past each copied string are zero.
// strcpy copies without a bound, so each argument must fit its field. The short literals used here
// do.
PatchRecord Record(const char* name, const char* patchCode, const char* description = "", const char* installDate = "",
                   const char* group = "")
{
    PatchRecord record;
    memset(&record, 0, sizeof record);
    strcpy(record.name, name);
    strcpy(record.packageCode, patchCode);
    strcpy(record.description, description);
    strcpy(record.installDate, installDate);
    strcpy(record.group, group);
    strcpy(record.baseProductCode, kProductA);
    // snprintf is bounded by the field's size. With kPatch1 the command reads "msiexec.exe
    // /package", product A, "/uninstall", kPatch1, "/passive /norestart".
    snprintf(record.uninstallCommand, sizeof record.uninstallCommand,
             "msiexec.exe /package %s /uninstall %s /passive /norestart", kProductA, patchCode);
    return record;
}

// Gives the command line the child is expected to get: msiexec.exe from the system directory in
// quotes, then the same switches and codes as the record's uninstall command. Every removal test
// compares against it, so the words RemovePatch builds and these must change together.
std::string Started(const std::string& patchCode)
{
    return std::string("\"C:\\WINDOWS\\system32\\msiexec.exe\" /package ") + kProductA + " /uninstall " + patchCode +
           " /passive /norestart";
}

// The fixture's output writes to both the console and kLog, so each test can check one message in
// both places.
class PatchRemovalTest : public MachineTest
{
  protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        output_.SetLogPath(kLog);
        output_.SetApplicationLog(true);
        output_.SetConsole(true);
    }
    // The log file name given here is replaced by kLog in SetUp, and LogMessages(kLog) reads back
    // what was written there.
    Output output_{"velbrin", "velbrin.log"};
};

// The second record has every field but its name and base product empty. Its lines still carry
// their labels, with nothing after the tab. Base Product stays product A because Record always
// fills it.
TEST_F(PatchRemovalTest, ListPrintsSixLabelledLinesPerRecordOnTheConsoleAndInTheLog)
{
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1, "Agent fix", "20060129", "Critical"),
                          Record("kvn4.22.00pf3", "", "", "", "")};
    PrintPatchList(output_, list, 2);
    const std::vector<std::string> lines = {
        "qxFix:\t\tkvn4.22.00pf2",
        "Description:\tAgent fix",
        "Group:\t\tCritical",
        "Date Installed:\t20060129",
        std::string("Package Code:\t") + kPatch1,
        std::string("Base Product:\t") + kProductA,
        "qxFix:\t\tkvn4.22.00pf3",
        "Description:\t",
        "Group:\t\t",
        "Date Installed:\t",
        "Package Code:\t",
        std::string("Base Product:\t") + kProductA,
    };
    // The console and the log get the same twelve lines. ConsoleText turns the expected lines into
    // their console form.
    EXPECT_EQ(fake::Stdout(), ConsoleText(lines));
    EXPECT_EQ(LogMessages(kLog), lines);
}

TEST_F(PatchRemovalTest, ListWithoutRecordsSaysSoForACountOfZeroOrBelow)
{
    // A count of 0 and a count of -1 give the same message. The list passed is nullptr, so the
    // list must not be read when the count is not above zero.
    for (int count : {0, -1}) {
        SCOPED_TRACE("count " + std::to_string(count));
        // Reset clears what the first pass captured, so the second pass sees only its own console
        // text and its single log line.
        fake::Reset();
        PrintPatchList(output_, nullptr, count);
        // The console text has a leading blank line that the log message lacks.
        EXPECT_EQ(fake::Stdout(), "\nThe velbrin utility did not find any qxFixes installed\n");
        EXPECT_EQ(LogMessages(kLog),
                  std::vector<std::string>{"The velbrin utility did not find any qxFixes installed"});
    }
}

// The name given differs from the record's in letter case ("KVN4.22.00Pf3" against
// "kvn4.22.00pf3"), so the lookup must ignore case. Only that record's code is started.
TEST_F(PatchRemovalTest, RemovingOneNameRunsTheQuotedInstallerFromTheSystemDirectory)
{
    fake::AddProgram(kMsiexec, 0);
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1), Record("kvn4.22.00pf3", kPatch2)};
    EXPECT_TRUE(RemovePatch(output_, "KVN4.22.00Pf3", list, 2));
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine, Started(kPatch2));
    EXPECT_EQ(fake::StartedProcesses()[0].currentDirectory, "C:\\WINDOWS\\system32");
    EXPECT_EQ(fake::StartedProcesses()[0].program, kMsiexec);
    const std::vector<std::string> messages = {
        "Attempting to uninstall kvn4.22.00pf3",
        "The qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 0",
    };
    EXPECT_EQ(LogMessages(kLog), messages);
    EXPECT_EQ(fake::Stdout(), ConsoleText(messages));
    // Every handle opened for the child must be closed once its exit code has been read.
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(PatchRemovalTest, WindowsInstallerReturnCodesDecideTheRemovalsResult)
{
    struct Case {
        OsDword code;
        bool result;
    };
    // clang-format off
    const Case cases[] = {
        {kInstallerSuccess,         true},
        {kInstallerRebootInitiated, true},
        {kInstallerRebootRequired,  true},
        {kInstallerFatalError,      false},
        {1,                         false},
        {1638,                      false}, // ERROR_PRODUCT_VERSION
        {kExitCodeUnknown,          false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE("exit code " + std::to_string(c.code));
        fake::Reset();
        fake::AddProgram(kMsiexec, c.code);
        PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1)};
        // Only success and the two reboot codes count as a removal. The logged code is printed as
        // a signed int, so the expected text casts the same way.
        EXPECT_EQ(RemovePatch(output_, "kvn4.22.00pf2", list, 1), c.result);
        EXPECT_EQ(LogMessages(kLog).back(),
                  "The qxFix kvn4.22.00pf2 uninstall process exited with Windows Installer return code " +
                      std::to_string(static_cast<int>(c.code)));
    }
    // An end that cannot be told, for a wait that fails or an exit code that cannot be read, is no
    // success either, though msiexec itself reported 0.
    for (const char* failing : {"OsWaitForSingleObject", "OsGetExitCodeProcess"}) {
        SCOPED_TRACE(failing);
        fake::Reset();
        fake::AddProgram(kMsiexec, 0);
        // The named call fails with an invalid handle. The removal must then return false even
        // though msiexec ends with 0, and it must still close its handles.
        fake::Fail(failing, OS_ERROR_INVALID_HANDLE);
        PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1)};
        EXPECT_FALSE(RemovePatch(output_, "kvn4.22.00pf2", list, 1));
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

TEST_F(PatchRemovalTest, RemovingAllGoesOnPastARemovalThatCannotStart)
{
    fake::AddProgram(kMsiexec, 0);
    // A skip of 1 lets the first OsCreateProcess through and fails the second. Here that is the
    // removal of kvn4.22.00pf3.
    fake::Fail("OsCreateProcess", OS_ERROR_ACCESS_DENIED, 1);
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1), Record("kvn4.22.00pf3", kPatch2),
                          Record("kvn4.22.00pf4", kPatch3)};
    // The result is false because one removal could not start, yet the third record is still
    // tried. Each removal logs its own lines in order.
    EXPECT_FALSE(RemoveAllPatches(output_, list, 3));
    ASSERT_EQ(fake::StartedProcesses().size(), 2u);
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine, Started(kPatch1));
    EXPECT_EQ(fake::StartedProcesses()[1].commandLine, Started(kPatch3));
    EXPECT_EQ(LogMessages(kLog), (std::vector<std::string>{
                                     "Attempting to uninstall kvn4.22.00pf2",
                                     "The qxFix kvn4.22.00pf2 uninstall process exited with Windows Installer "
                                     "return code 0",
                                     "Attempting to uninstall kvn4.22.00pf3",
                                     "RunExe failed to create process for " + Started(kPatch2),
                                     "Failed to start the uninstallation of kvn4.22.00pf3",
                                     "Attempting to uninstall kvn4.22.00pf4",
                                     "The qxFix kvn4.22.00pf4 uninstall process exited with Windows Installer "
                                     "return code 0",
                                 }));
    // With no records there is nothing to fail, so the result is true.
    EXPECT_TRUE(RemoveAllPatches(output_, list, 0));
}

// A name not in the list is logged without an "Attempting" line. An empty patch code, a code
// followed by other words, or a base product that is not a braced code each stop the removal after
// that line, before any process starts.
TEST_F(PatchRemovalTest, NothingStartsForANameNotInstalledOrARecordWithoutBracedCodes)
{
    fake::AddProgram(kMsiexec, 0);
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1), Record("kvn4.22.00pf3", ""),
                          Record("kvn4.22.00pf4", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} /i x"),
                          Record("kvn4.22.00pf5", kPatch2)};
    // pf5's patch code is valid, but its base product is replaced by words that are not a braced
    // code. That also ends in "patch code ... was not found".
    strcpy(list[3].baseProductCode, "/i \\\\x\\y");
    EXPECT_FALSE(RemovePatch(output_, "kvn4.22.00pf9", list, 4));
    for (const char* name : {"kvn4.22.00pf3", "kvn4.22.00pf4", "kvn4.22.00pf5"})
        EXPECT_EQ(RemovePatch(output_, name, list, 4), false) << name;
    EXPECT_TRUE(fake::StartedProcesses().empty());
    EXPECT_EQ(LogMessages(kLog), (std::vector<std::string>{
                                     "Patch kvn4.22.00pf9 does not appear to be installed. Unable to uninstall.",
                                     "Attempting to uninstall kvn4.22.00pf3",
                                     "The patch code of qxFix kvn4.22.00pf3 was not found. Unable to uninstall.",
                                     "Attempting to uninstall kvn4.22.00pf4",
                                     "The patch code of qxFix kvn4.22.00pf4 was not found. Unable to uninstall.",
                                     "Attempting to uninstall kvn4.22.00pf5",
                                     "The patch code of qxFix kvn4.22.00pf5 was not found. Unable to uninstall.",
                                 }));
}

TEST_F(PatchRemovalTest, TheSystemDirectoryIsQuotedSoABlankCannotStartAnotherProgram)
{
    // Unquoted, "C:\My Windows\system32\msiexec.exe ..." would start C:\My.exe.
    fake::SetWindowsDirectory("C:\\My Windows");
    // C:\My.exe is registered so that a command line split at the blank would have a program to
    // start. The expected program shows it was not started.
    fake::AddProgram("C:\\My.exe", 0);
    fake::AddProgram("C:\\My Windows\\system32\\msiexec.exe", 0);
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1)};
    EXPECT_TRUE(RemovePatch(output_, "kvn4.22.00pf2", list, 1));
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].program, "C:\\My Windows\\system32\\msiexec.exe");
    EXPECT_EQ(fake::StartedProcesses()[0].currentDirectory, "C:\\My Windows\\system32");
}

TEST_F(PatchRemovalTest, ACommandLineTooLongForItsBufferStartsNothing)
{
    // A 150-character Windows directory makes the command line too long for its buffer. Nothing
    // may start, and the log ends with the start failure.
    fake::SetWindowsDirectory("C:\\" + std::string(150, 'w'));
    fake::AddProgram("C:\\" + std::string(150, 'w') + "\\system32\\msiexec.exe", 0);
    PatchRecord list[] = {Record("kvn4.22.00pf2", kPatch1)};
    EXPECT_FALSE(RemovePatch(output_, "kvn4.22.00pf2", list, 1));
    EXPECT_TRUE(fake::StartedProcesses().empty());
    EXPECT_EQ(LogMessages(kLog).back(), "Failed to start the uninstallation of kvn4.22.00pf2");
}

} // namespace
