// The log file and console output of both programs.
#include <string>

#include "common/output.h"
#include "installer/installer_output.h"
#include "platform/os.h"
#include "tests/unit/machine_test.h"

namespace
{

// The exact box text the installer shows when it cannot open or fully write its log.
const char kInstallerOpenFailure[] =
    "The tarsenel application has encountered a problem opening the log file tarsenel_4.22.00pf2.log. Please "
    "contact your local Administrator or Zentrik technical support for further assistance with this error.";
// The tool's box text names velbrin.log, the nominal name given to ToolOutput's Output, even when
// the real path differs.
const char kToolOpenFailure[] =
    "The velbrin application has encountered a problem opening the log file velbrin.log. Please contact your "
    "local Administrator or Zentrik technical support for further assistance with this error.";

class OutputTest : public MachineTest
{
};

// The maintenance tool's output as its main builds it, with the switches given, writing to path.
Output ToolOutput(const char* path, bool application, bool debug, bool console)
{
    // "velbrin.log" is only the name the failure box uses; the file written is the one SetLogPath
    // gives.
    Output output("velbrin", "velbrin.log");
    output.SetLogPath(path);
    output.SetApplicationLog(application);
    output.SetDebugLog(debug);
    output.SetConsole(console);
    return output;
}

TEST_F(OutputTest, LineFormatPadsSecondsBelowTenToTwoCharacters)
{
    // Seconds below ten are followed by a blank so the stamp keeps its width ("5 " against "52"),
    // while month and day are not padded.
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
        // Each case needs an empty log and its own clock; the fixture's SetUp resets only once per
        // test.
        fake::Reset();
        fake::SetLocalTime(2006, 1, 29, 18, 42, c.second);
        Output output = MakeInstallerOutput();
        output.Log("Silent install");
        // Without SetLocalTime the fake's clock gives the 2006/1/29 18:42:5 stamp that the other
        // tests expect.
        EXPECT_EQ(fake::FileContent(kInstallerLog), std::string(c.line) + "\r\n");
    }
}

TEST_F(OutputTest, InstallerAppendsToItsLogInTheWindowsDirectoryAndPrintsNothing)
{
    fake::SetWindowsDirectory("D:\\WINNT");
    fake::AddFile("D:\\WINNT\\tarsenel_4.22.00pf2.log", "earlier run\r\n");
    Output output = MakeInstallerOutput();
    // The message is written literally; "%s" and "%d" must appear unchanged in the file.
    output.Log("100% done %s %d"); // a message is never a format
    // The installer's output writes nothing to the console, even for console channels.
    output.Write({Channel::kConsole, Channel::kConsoleLine}, "console");
    EXPECT_EQ(fake::FileContent("D:\\WINNT\\tarsenel_4.22.00pf2.log"),
              "earlier run\r\n2006/1/29 18:42:5  - 100% done %s %d\r\n");
    EXPECT_EQ(fake::Stdout(), "");
    EXPECT_TRUE(fake::Dialogs().empty());
}

TEST_F(OutputTest, EachLineIsOneWriteWithItsLineBreaksAsCrLf)
{
    Output output = MakeInstallerOutput();
    output.Log("first\nsecond");
    output.Log(std::string(5000, 'x').c_str()); // longer than any message the programs write: cut, still ended
    const std::vector<fake::Output>& writes = fake::Outputs();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].data, "2006/1/29 18:42:5  - first\r\nsecond\r\n");
    // A line is capped at 4096 bytes, stamp and CR LF included; the message is cut so the capped
    // line still ends with its line break.
    EXPECT_EQ(writes[1].data.size(), 4096u);
    EXPECT_EQ(writes[1].data.substr(writes[1].data.size() - 3), "x\r\n");
}

TEST_F(OutputTest, OpenFailureShowsTheBoxOnEveryCallAndTheProgramGoesOn)
{
    fake::SetWindowsDirectory("C:\\WINDOWS");
    Output output = MakeInstallerOutput();
    // The first two appends fail and the third succeeds, so two boxes appear and only "third"
    // reaches the log.
    fake::Fail("OsAppendToFile", 5, 0, 2);
    output.Log("first");
    output.Log("second");
    output.Log("third");
    ASSERT_EQ(fake::Dialogs().size(), 2u);
    for (const fake::Dialog& dialog : fake::Dialogs()) {
        EXPECT_EQ(dialog.text, kInstallerOpenFailure);
        EXPECT_EQ(dialog.caption, "Application Execution Error");
        EXPECT_EQ(dialog.type, static_cast<unsigned>(OS_MB_ICONERROR));
    }
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"third"});
}

TEST_F(OutputTest, OpenFailureWhereNoOneCanSeeLosesTheLineWithoutABox)
{
    // Models a session where no one can see a box, so a failed write can only be recorded as a
    // lost line.
    fake::SetDialogsVisible(false);
    Output output = MakeInstallerOutput();
    fake::Fail("OsAppendToFile", 5);
    output.Log("lost");
    EXPECT_TRUE(output.LinesLost());
    EXPECT_TRUE(fake::Dialogs().empty());
}

TEST_F(OutputTest, OnlyALineDueAndNotWrittenIsLost)
{
    Output tool = ToolOutput("", false, false, true);
    tool.Log("not logged"); // logging off: no line was due, so none is lost
    // The debug log is off, so this write is not due either.
    tool.Write({Channel::kDebugLog}, "not logged");
    EXPECT_FALSE(tool.LinesLost());
    tool.SetDebugLog(true);
    // With the debug log on and no path, the line is due but cannot be written.
    tool.Write({Channel::kDebugLog}, "no path");
    EXPECT_TRUE(tool.LinesLost());

    Output installer = MakeInstallerOutput();
    fake::Fail("OsAppendToFile", 5);
    installer.Log("lost");
    installer.Log("written");
    EXPECT_TRUE(installer.LinesLost()); // a later line that is written does not undo it
    EXPECT_EQ(LogMessages(kInstallerLog), std::vector<std::string>{"written"});
}

TEST_F(OutputTest, ALineWrittenOnlyInPartIsALostLine)
{
    const std::string line = "2006/1/29 18:42:5  - velbrin version: 1.0.0.0\r\n";
    // Room for the whole line, one byte short, and none at all.
    for (size_t room : {line.size(), line.size() - 1, size_t{0}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(line.size()) + " bytes");
        fake::Reset();
        fake::SetFreeDiskSpace(room);
        Output output = ToolOutput("C:\\inv.log", true, false, true);
        output.Log("velbrin version: 1.0.0.0");
        bool whole = room == line.size();
        // The fake keeps the bytes that fitted, so a short write leaves a truncated line in the
        // file.
        EXPECT_EQ(fake::FileContent("C:\\inv.log"), line.substr(0, room));
        EXPECT_EQ(output.LinesLost(), !whole);
        // The same box as for a log that cannot be opened: the line is lost either way.
        ASSERT_EQ(fake::Dialogs().size(), whole ? 0u : 1u);
        if (!whole) EXPECT_EQ(fake::Dialogs()[0].text, kToolOpenFailure);
    }
}

TEST_F(OutputTest, InstallerLogPathTooLongIsNotOpened)
{
    // A Windows directory of 240 characters leaves no room for the log's name in 255.
    std::string longDirectory = "C:\\" + std::string(237, 'w');
    // "C:\\" plus 237 characters is 240; adding "\\tarsenel_4.22.00pf2.log" (24 characters) makes
    // 264, over the 255 limit.
    fake::SetWindowsDirectory(longDirectory);
    Output output = MakeInstallerOutput();
    output.Log("line");
    ASSERT_EQ(fake::Dialogs().size(), 1u);
    EXPECT_EQ(fake::Dialogs()[0].text, kInstallerOpenFailure);
}

TEST_F(OutputTest, ToolWritesEachChannelByItsSwitches)
{
    // Each console write reaches stdout preceded by a line break, which is why the expected output
    // starts with "\n"; the DEBUG case shows that the debug switch also turns on the application
    // log.
    struct {
        const char* label;
        bool application, debug, console;
        std::vector<std::string> log;
        const char* out;
    } cases[] = {
        {"start settings", false, false, true, {}, "\napp\nconsole"},
        {"LOG= only", true, false, true, {"app"}, "\napp\nconsole"},
        {"LOG= and DEBUG", true, true, true, {"app", "debug"}, "\napp\nconsole"},
        {"DEBUG alone writes both", false, true, false, {"app", "debug"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::AddDirectory("C:\\logs");
        // The path is in lower case while the directory was added in upper case, so the fake's
        // paths are matched regardless of case.
        Output output = ToolOutput("c:\\logs\\fix.log", c.application, c.debug, c.console);
        output.Log("app");
        output.Write({Channel::kDebugLog}, "debug");
        output.Write({Channel::kConsole}, "app");
        output.Write({Channel::kConsole}, "console");
        EXPECT_EQ(LogMessages("c:\\logs\\fix.log"), c.log);
        EXPECT_EQ(fake::Stdout(), c.out);
    }
}

TEST_F(OutputTest, AMessageForSeveralChannelsGoesToThemInTheOrderTheCallNames)
{
    const std::string log = "c:\\logs\\fix.log";
    // Each console channel accounts for two stdout writes, and the order of the recorded
    // destinations follows the order of the channels in the call.
    struct {
        const char* label;
        void (*write)(Output& output);
        std::vector<std::string> destinations;
        const char* out;
    } cases[] = {
        {"console, then log",
         [](Output& o) {
             o.Format({Channel::kConsole, Channel::kLog}, "%s", "message");
         },
         {"stdout", "stdout", log},
         "\nmessage"},
        {"log, then console",
         [](Output& o) {
             o.Format({Channel::kLog, Channel::kConsole}, "%s", "message");
         },
         {log, "stdout", "stdout"},
         "\nmessage"},
        {"console line, then log",
         [](Output& o) {
             o.Write({Channel::kConsoleLine, Channel::kLog}, "message");
         },
         {"stdout", "stdout", log},
         "\nmessage\n"},
        {"log, then console line",
         [](Output& o) {
             o.Write({Channel::kLog, Channel::kConsoleLine}, "message");
         },
         {log, "stdout", "stdout"},
         "\nmessage\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        fake::AddDirectory("C:\\logs");
        Output output = ToolOutput(log.c_str(), true, false, true);
        c.write(output);
        std::vector<std::string> destinations;
        for (const fake::Output& write : fake::Outputs())
            destinations.push_back(write.destination);
        EXPECT_EQ(destinations, c.destinations);
        EXPECT_EQ(fake::Stdout(), c.out);
        // Whatever the order, the log gets the message exactly once.
        EXPECT_EQ(LogMessages(log), std::vector<std::string>{"message"});
    }
}

TEST_F(OutputTest, ADialogIsLoggedThenShownOnlyWhereSomeoneCanSeeIt)
{
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "someone can see" : "no one can see");
        fake::Reset();
        fake::SetDialogsVisible(visible);
        Output output = MakeInstallerOutput();
        // The first form logs its own text and shows the box text; the second logs the box text
        // itself.
        output.LogAndShow("refused: \"x\"", Dialog{"refused", "Caption", OS_MB_ICONERROR});
        output.LogAndShow(Dialog{"help", "Caption", OS_MB_ICONINFORMATION});
        EXPECT_EQ(LogMessages(kInstallerLog), (std::vector<std::string>{"refused: \"x\"", "help"}));
        if (!visible) {
            // When no one can see, both messages are still logged but no box is shown.
            EXPECT_TRUE(fake::Dialogs().empty());
            continue;
        }
        ASSERT_EQ(fake::Dialogs().size(), 2u);
        EXPECT_EQ(fake::Dialogs()[0].text, "refused");
        EXPECT_EQ(fake::Dialogs()[0].caption, "Caption");
        // OS_MB_OK is added to the icon given in the Dialog.
        EXPECT_EQ(fake::Dialogs()[0].type, static_cast<unsigned>(OS_MB_OK | OS_MB_ICONERROR));
        EXPECT_EQ(fake::Dialogs()[1].type, static_cast<unsigned>(OS_MB_OK | OS_MB_ICONINFORMATION));
    }
}

TEST_F(OutputTest, ToolWithoutAPathOrWithOneTooLongShowsTheBoxNamingItsNominalLog)
{
    // An empty path and one of 256 characters ("c:\\" plus 253) are both refused before any open.
    for (std::string path : {std::string(), "c:\\" + std::string(253, 'x')}) {
        SCOPED_TRACE("a path of " + std::to_string(path.size()) + " characters");
        fake::Reset();
        Output output = ToolOutput(path.c_str(), false, true, true);
        // The application log is off and the debug log on, so only this debug write is due, and it
        // produces the one box.
        output.Write({Channel::kDebugLog}, "debug");
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].text, kToolOpenFailure);
        EXPECT_EQ(fake::Dialogs()[0].caption, "Application Execution Error");
    }
}

} // namespace
