// The log file and console output of both programs.
#include <string>

#include "common/output.h"
#include "platform/os.h"
#include "tests/unit/machine_test.h"

namespace
{

const char kInstallerOpenFailure[] =
    "The tarsenel application has encountered a problem opening the log file tarsenel_4.22.00pf2.log. Please "
    "contact your local Administrator or Zentrik technical support for further assistance with this error.";
const char kToolOpenFailure[] =
    "The velbrin application has encountered a problem opening the log file velbrin.log. Please contact your "
    "local Administrator or Zentrik technical support for further assistance with this error.";

class OutputTest : public MachineTest
{
};

TEST_F(OutputTest, LineFormatPadsSecondsBelowTenToTwoCharacters)
{
    struct {
        int second;
        const char* line;
    } cases[] = {
        {5, "2006/1/29 18:42:5  - Silent install"},
        {52, "2006/1/29 18:42:52 - Silent install"},
        {0, "2006/1/29 18:42:0  - Silent install"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("second " + std::to_string(c.second));
        fake::Reset();
        fake::SetLocalTime(2006, 1, 29, 18, 42, c.second);
        UseInstallerOutputSettings();
        WriteLog("Silent install");
        EXPECT_EQ(fake::FileContent(kInstallerLog), std::string(c.line) + "\r\n");
    }
}

TEST_F(OutputTest, InstallerAppendsToItsLogInTheWindowsDirectoryAndPrintsNothing)
{
    fake::SetWindowsDirectory("D:\\WINNT");
    fake::AddFile("D:\\WINNT\\tarsenel_4.22.00pf2.log", "earlier run\r\n");
    UseInstallerOutputSettings();
    WriteLog("100% done %s %d"); // a message is never a format
    PrintMessage("console");
    EXPECT_EQ(fake::FileContent("D:\\WINNT\\tarsenel_4.22.00pf2.log"),
              "earlier run\r\n2006/1/29 18:42:5  - 100% done %s %d\r\n");
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_TRUE(fake::Dialogs().empty());
}

TEST_F(OutputTest, EachLineIsOneWriteWithItsLineBreaksAsCrLf)
{
    UseInstallerOutputSettings();
    WriteLog("first\nsecond");
    WriteLog(std::string(5000, 'x').c_str()); // longer than any message the programs write: cut, still ended
    const std::vector<fake::Output>& writes = fake::Outputs();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].data, "2006/1/29 18:42:5  - first\r\nsecond\r\n");
    EXPECT_EQ(writes[1].data.size(), 4096u);
    EXPECT_EQ(writes[1].data.substr(writes[1].data.size() - 3), "x\r\n");
}

TEST_F(OutputTest, OpenFailureShowsTheBoxOnEveryCallAndTheProgramGoesOn)
{
    fake::SetWindowsDirectory("C:\\WINDOWS");
    UseInstallerOutputSettings();
    fake::Fail("OsAppendToFile", 5, 0, 2);
    WriteLog("first");
    WriteLog("second");
    WriteLog("third");
    ASSERT_EQ(fake::Dialogs().size(), 2u);
    for (const fake::Dialog& dialog : fake::Dialogs()) {
        EXPECT_EQ(dialog.text, kInstallerOpenFailure);
        EXPECT_EQ(dialog.caption, "Application Execution Error");
        EXPECT_EQ(dialog.type, static_cast<unsigned>(OS_MB_ICONERROR));
    }
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"third"});
}

TEST_F(OutputTest, ALostLineIsRememberedUntilAProgramsSettingsAreChosenAgain)
{
    UseMaintenanceOutputSettings();
    WriteLog("not logged"); // logging off: no line was due, so none is lost
    WriteDebugLog("not logged");
    EXPECT_FALSE(LogLinesLost());
    g_outputSettings.debugLogging = 1;
    WriteDebugLog("no path");
    EXPECT_TRUE(LogLinesLost());
    UseInstallerOutputSettings();
    EXPECT_FALSE(LogLinesLost());
    fake::Fail("OsAppendToFile", 5);
    WriteLog("lost");
    WriteLog("written");
    EXPECT_TRUE(LogLinesLost());
    UseMaintenanceOutputSettings();
    EXPECT_FALSE(LogLinesLost());
}

TEST_F(OutputTest, ALineWrittenOnlyInPartIsALostLine)
{
    const std::string line = "2006/1/29 18:42:5  - velbrin version: 1.0.0.0\r\n";
    for (size_t room : {line.size(), line.size() - 1, size_t{0}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(line.size()) + " bytes");
        fake::Reset();
        fake::SetFreeDiskSpace(room);
        UseMaintenanceOutputSettings();
        SetLogPath("C:\\inv.log");
        g_outputSettings.applicationLogging = 1;
        WriteLog("velbrin version: 1.0.0.0");
        bool whole = room == line.size();
        EXPECT_EQ(fake::FileContent("C:\\inv.log"), line.substr(0, room));
        EXPECT_EQ(LogLinesLost(), !whole);
        // The same box as for a log that cannot be opened: the line is lost either way.
        ASSERT_EQ(fake::Dialogs().size(), whole ? 0u : 1u);
        if (!whole) EXPECT_EQ(fake::Dialogs()[0].text, kToolOpenFailure);
    }
}

TEST_F(OutputTest, InstallerLogPathTooLongIsNotOpened)
{
    // A Windows directory of 240 characters leaves no room for the log's name in 255.
    std::string longDirectory = "C:\\" + std::string(237, 'w');
    fake::SetWindowsDirectory(longDirectory);
    UseInstallerOutputSettings();
    WriteLog("line");
    ASSERT_EQ(fake::Dialogs().size(), 1u);
    EXPECT_EQ(fake::Dialogs()[0].text, kInstallerOpenFailure);
}

TEST_F(OutputTest, ToolRoutesEachFunctionByItsFlags)
{
    fake::AddDirectory("C:\\logs");
    struct {
        const char* label;
        int application, debug, console;
        std::vector<std::string> log;
        const char* out;
    } cases[] = {
        {"start settings", 0, 0, 1, {}, "\napp\nconsole"},
        {"LOG= only", 1, 0, 1, {"app"}, "\napp\nconsole"},
        {"LOG= and DEBUG", 1, 1, 1, {"app", "debug"}, "\napp\nconsole"},
        {"DEBUG alone writes both", 0, 1, 0, {"app", "debug"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::AddDirectory("C:\\logs");
        UseMaintenanceOutputSettings();
        SetLogPath("c:\\logs\\fix.log");
        g_outputSettings.applicationLogging = c.application;
        g_outputSettings.debugLogging = c.debug;
        g_outputSettings.console = c.console;
        WriteLog("app");
        WriteDebugLog("debug");
        PrintMessage("app");
        PrintMessage("console");
        EXPECT_EQ(LogMessages("c:\\logs\\fix.log"), c.log);
        EXPECT_EQ(fake::Stdout(), c.out);
    }
}

TEST_F(OutputTest, ToolWithoutAPathOrWithOneTooLongShowsTheBoxNamingItsNominalLog)
{
    for (std::string path : {std::string(), "c:\\" + std::string(253, 'x')}) {
        SCOPED_TRACE("a path of " + std::to_string(path.size()) + " characters");
        fake::Reset();
        UseMaintenanceOutputSettings();
        SetLogPath(path.c_str());
        g_outputSettings.debugLogging = 1;
        WriteDebugLog("debug");
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].text, kToolOpenFailure);
        EXPECT_EQ(fake::Dialogs()[0].caption, "Application Execution Error");
    }
}

} // namespace
