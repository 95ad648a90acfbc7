// The installer's command line: its words, the Windows Installer log path, the help and the options.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/output.h"
#include "installer/command_line.h"
#include "installer/help_text.h"
#include "installer/tarsenel_main.h"
#include "tests/shared/command_words.h"
#include "tests/shared/tarsenel_dialogs.h"
#include "tests/unit/machine_test.h"

namespace
{

class CommandLineTest : public MachineTest
{
  protected:
    int Run(std::vector<std::string> words, InstallOptions* options)
    {
        Arguments arguments("tarsenel.exe", std::move(words));
        UseInstallerOutputSettings();
        return RunCommandLinePhase(arguments.argc(), arguments.argv(), options);
    }
};

TEST_F(CommandLineTest, WordsSettleTheOptionsTheWindowsInstallerTextAndTheLogLines)
{
    struct Case {
        std::vector<std::string> words;
        int silent, unattended, noReboot, stopServices;
        std::vector<std::string> log;
        const char* msiArguments;
    };
    // The lines the options log.
    const char* const kSilent = "Silent install";
    const char* const kUnattended = "Unattended install";
    const char* const kReboot = "Reboot after install";
    const char* const kNoReboot = "No reboot after install";
    const char* const kNoStop = "Services will not be stopped during the install";
    const char* const kDebug = "Debug logging enabled";
    const char* const kVerbose = "Verbose logging enabled";
    // clang-format off
    const Case cases[] = {
        {{},                                              0, 0, 0, 1, {kReboot, kDebug},
         "REBOOT=Force /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"silent", "debug"},                             1, 0, 1, 1, {kSilent, kNoReboot, kDebug},
         "/qn REBOOT=ReallySuppress /L*v+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"SILENT"},                                      1, 0, 1, 1, {kSilent, kNoReboot, kDebug},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"unattended", "Silent"},                        1, 0, 1, 1, {kSilent, kNoReboot, kDebug},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"unattended"},                                  0, 1, 1, 1, {kUnattended, kNoReboot, kDebug},
         "/qb REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"unattended", "forcereboot"},                   0, 1, 0, 1, {kUnattended, kReboot, kDebug},
         "/qb REBOOT=Force /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"noreboot"},                                    0, 0, 1, 1, {kNoReboot, kDebug},
         "REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"debug", "verbose"},                            0, 0, 0, 1, {kReboot, kVerbose},
         "REBOOT=Force /Lv+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"donotstopservices", "silent"},                 1, 0, 1, 0, {kSilent, kNoReboot, kNoStop, kDebug},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"NoStopServices"},                              0, 0, 0, 0, {kReboot, kNoStop, kDebug},
         "REBOOT=Force /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
        {{"catalog=x"},                                   0, 0, 0, 1, {kReboot, kDebug},
         "REBOOT=Force /L+ C:\\WINDOWS\\x.log "},
        // A blank: quoted for the Windows Installer, inside the quoted /V text.
        {{"log=C:\\My Logs\\fix"},                        0, 0, 0, 1, {kReboot, kDebug},
         "REBOOT=Force /L+ \\\"c:\\my logs\\fix.log\\\" "},
        {{"LOG=D:\\Logs\\Fix.LOG", "log=e:\\second.log"}, 0, 0, 0, 1, {kReboot, kDebug},
         "REBOOT=Force /L+ d:\\logs\\fix.log "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(Words(c.words));
        fake::Reset();
        InstallOptions options;
        ASSERT_EQ(Run(c.words, &options), 0);
        EXPECT_STREQ(options.msiArguments, c.msiArguments);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.noReboot, c.noReboot);
        EXPECT_EQ(options.stopServices, c.stopServices);
        EXPECT_EQ(LogMessages(kInstallerLog), c.log);
        EXPECT_TRUE(fake::Dialogs().empty());
    }
}

TEST_F(CommandLineTest, RejectedCommandLinesShowTheirDialogAndLogItsTextWithTheWordsRefused)
{
    const std::string longWord = std::string("log=") + std::string(256, 'x');     // longer than 259
    const std::string longPath = std::string("log=c:\\") + std::string(250, 'x'); // path longer than 255
    const std::string quotedPath = "log=c:\\my \"logs\"\\fix.log";                // a quote cannot be passed on
    const struct {
        std::vector<std::string> words;
        const char* text;
        std::string refused; // as the log names them
    } cases[] = {
        {{"silent=1"}, kInvalidParameters, "\"silent=1\""},
        {{"-s"}, kInvalidParameters, "\"-s\""},
        {{"-a", "silent", "Bogus"}, kInvalidParameters, "\"-a\" \"Bogus\""},
        {{"help", "bogus"}, kInvalidParameters, "\"bogus\""},
        {{"silent", longWord}, kInvalidParameters, "\"" + longWord + "\""},
        {{"silent", longPath, "log=c:\\second.log"}, kInvalidParameters, "\"" + longPath + "\""},
        {{quotedPath}, kInvalidParameters, "\"" + quotedPath + "\""},
        // The reboot words contradict each other in either order; a word refused goes first.
        {{"forcereboot", "noreboot"}, kRebootConflict, "\"forcereboot\" \"noreboot\""},
        {{"noreboot", "silent", "FORCEREBOOT"}, kRebootConflict, "\"noreboot\" \"FORCEREBOOT\""},
        {{"noreboot", "forcereboot", "x"}, kInvalidParameters, "\"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Words(c.words));
        fake::Reset();
        InstallOptions options;
        EXPECT_EQ(Run(c.words, &options), 1);
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].text, c.text);
        EXPECT_EQ(fake::Dialogs()[0].caption, kParametersCaption);
        EXPECT_EQ(fake::Dialogs()[0].type, 0x10u);
        EXPECT_EQ(LogMessages(kInstallerLog),
                  std::vector<std::string>{std::string(c.text) + " Words refused: " + c.refused});
    }
}

TEST_F(CommandLineTest, MsiLogPathWithABlankIsQuotedForTheWindowsInstaller)
{
    const struct {
        const char* path;
        const char* argument;
    } cases[] = {
        {"c:\\logs\\fix.log", "c:\\logs\\fix.log"},
        {"c:\\my logs\\fix.log", "\\\"c:\\my logs\\fix.log\\\""},
        {"c:\\tab\there.log", "\\\"c:\\tab\there.log\\\""},
        // Backslashes before the closing quote are doubled, so that they stay backslashes.
        {"d:\\my x.log\\", "\\\"d:\\my x.log\\\\\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char argument[64] = "";
        ASSERT_EQ(QuoteMsiLogPath(c.path, argument, sizeof argument), 0);
        EXPECT_STREQ(argument, c.argument);
    }
    char small[8] = "";
    EXPECT_EQ(QuoteMsiLogPath("c:\\a b.log", small, sizeof small), -1);
}

TEST_F(CommandLineTest, MsiLogPathFollowsTheDriveDirectoryAndNameRules)
{
    const struct {
        const char* value;
        const char* path;
    } cases[] = {
        {"d:\\logs\\fix.log", "d:\\logs\\fix.log"},
        {"d:\\logs\\fix", "d:\\logs\\fix.log"},
        {"logs\\fix", "C:\\logs\\fix.log"},
        {"\\logs\\fix.txt", "C:\\logs\\fix.txt"},
        {"\\\\srv\\share\\fix", "\\\\srv\\share\\fix.log"},
        {"a\\fix", "a\\fix.log"},
        {"\\fix", "C:\\fix.log"},
        {"fix", "C:\\WINDOWS\\fix.log"},
        {"fix.txt", "C:\\WINDOWS\\fix.txt"},
        {"", "C:\\WINDOWS\\kvn4.22.00pf2.log"},
        {".txt", "C:\\WINDOWS\\kvn4.22.00pf2.log"},
        {"c:\\x.logs\\fix", "c:\\x.logs\\fix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        char path[256] = "untouched";
        ASSERT_EQ(BuildMsiLogPath(c.value, "C:\\WINDOWS", path, sizeof path), 0);
        EXPECT_STREQ(path, c.path);
    }
    char small[8] = "keep";
    EXPECT_EQ(BuildMsiLogPath("d:\\a\\long.log", "C:\\WINDOWS", small, sizeof small), -1);
    EXPECT_STREQ(small, "keep");
}

TEST_F(CommandLineTest, HelpWordsShowTheHelpAndLogItsNarrowCopyOnly)
{
    for (const char* word : {"/?", "?", "-?", "-h", "/H", "-help", "/help", "HELP"}) {
        SCOPED_TRACE(word);
        fake::Reset();
        InstallOptions options;
        EXPECT_EQ(Run({"silent", word}, &options), 1);
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].caption, kParametersCaption);
        EXPECT_EQ(fake::Dialogs()[0].type, 0x40u);
        EXPECT_EQ(fake::Dialogs()[0].text.size(), 1195u);
        std::string log = fake::FileContent(kInstallerLog);
        // The narrow copy, its line breaks written as CR LF, and the line's own CR LF.
        size_t breaks = static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) - 1;
        EXPECT_EQ(log.size(), std::string("2006/1/29 18:42:5  - ").size() + 1030 + breaks + 2);
        EXPECT_EQ(log.find("Silent install"), std::string::npos);
    }
}

TEST_F(CommandLineTest, HelpTextsAreJoinedAndTheirMarksReplaced)
{
    char dialog[kHelpDialogLength + 1];
    char log[kHelpLogLength + 1];
    ASSERT_EQ(BuildHelpDialogText(dialog, sizeof dialog), 0);
    ASSERT_EQ(BuildHelpLogText(log, sizeof log), 0);
    EXPECT_EQ(strlen(dialog), 1195u);
    EXPECT_EQ(strlen(log), 1030u);
    for (const char* text : {static_cast<const char*>(dialog), static_cast<const char*>(log)}) {
        EXPECT_EQ(strchr(text, '~'), nullptr);
        EXPECT_EQ(strchr(text, '@'), nullptr);
    }
    EXPECT_EQ(std::string(dialog).substr(0, 83),
              "The following are valid command line parameters:\n\nPackage For The Web parameters:\n-");
    EXPECT_NE(std::string(dialog).find("\n\tkvn4.22.00pf2.exe -a debug log=msi.log\n\nNOTE:\t-a must precede all "
                                       "qxFix arguments."),
              std::string::npos);
    EXPECT_NE(std::string(dialog).find("\nnostopservices     - Used to aviod services"), std::string::npos);
    EXPECT_NE(std::string(log).find("\nlog=<filename>- Allows the user"), std::string::npos);
    char tooSmall[1195];
    EXPECT_EQ(BuildHelpDialogText(tooSmall, sizeof tooSmall), -1);
}

TEST_F(CommandLineTest, FindArgumentNeverLooksAtTheProgramName)
{
    Arguments arguments("silent", {"Debug", "debug"});
    EXPECT_EQ(FindArgument(arguments.argv(), arguments.argc(), "silent"), 0);
    EXPECT_EQ(FindArgument(arguments.argv(), arguments.argc(), "DEBUG"), 1);
    EXPECT_EQ(FindArgument(arguments.argv(), 1, "debug"), 0);
}

TEST_F(CommandLineTest, MainStopsAtARefusedCommandLineOrHelp)
{
    fake::SetString("SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Root", "C:\\Korvane");
    for (const char* word : {"bogus", "/?"}) {
        SCOPED_TRACE(word);
        Arguments arguments("tarsenel.exe", {"silent", word});
        EXPECT_EQ(TarsenelMain(arguments.argc(), arguments.argv()), 1);
        for (const std::string& message : LogMessages(kInstallerLog))
            EXPECT_EQ(message.find("Manufacturer"), std::string::npos);
    }
    EXPECT_EQ(fake::Stdout(), "");
}

} // namespace
