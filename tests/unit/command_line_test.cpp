// The installer's command line: its words, the Windows Installer log path, the help and the options.
#include <string>
#include <vector>

#include "common/windows_installer.h"
#include "installer/command_line.h"
#include "installer/exit_codes.h"
#include "installer/installer_output.h"
#include "installer/tarsenel_main.h"
#include "tests/shared/command_words.h"
#include "tests/shared/tarsenel_dialogs.h"
#include "tests/shared/tarsenel_help.h"
#include "tests/unit/machine_test.h"

namespace
{

// Drives the command-line phase alone on the fake machine, so each test reads the options,
// msiArguments, dialogs and installer log lines that this phase leaves behind.
class CommandLineTest : public MachineTest
{
  protected:
    // The program name goes in as argv[0], ahead of the words; a test passes an option word here
    // to check that it is skipped.
    CommandLineResult Run(std::vector<std::string> words, InstallOptions* options, const char* program = "tarsenel.exe")
    {
        Arguments arguments(program, std::move(words));
        Output output = MakeInstallerOutput();
        return RunCommandLinePhase(output, arguments.argc(), arguments.argv(), options);
    }
    // The Windows Installer logging switch and log path that a run settled, as msiArguments holds them.
    std::string LogArgument(const std::string& word)
    {
        // Gives <refused> when the phase refuses the word, and the whole msiArguments when it
        // lacks the plain prefix, so an unexpected /qn or /Lv shows in the failure instead of
        // being cut away.
        InstallOptions options;
        if (Run({word}, &options) != CommandLineResult::kAccepted) return "<refused>";
        std::string arguments = options.msiArguments;
        const std::string prefix = "REBOOT=Force /L+ ";
        if (arguments.compare(0, prefix.size(), prefix) != 0 || arguments.back() != ' ') return arguments;
        // For "REBOOT=Force /L+ d:\logs\fix.log " this drops the 17-character prefix and the
        // trailing blank, giving d:\logs\fix.log.
        return arguments.substr(prefix.size(), arguments.size() - prefix.size() - 1);
    }
};

// The table shows the rules: silent wins over unattended in either order, both imply no reboot
// unless forcereboot is given, debug logging is logged unless verbose is given, the debug word
// turns /L+ into /L*v+ and verbose gives /Lv+, a log= path is lower-cased, the first log= word
// wins, and catalog=x makes the default log x.log in the Windows directory.
TEST_F(CommandLineTest, WordsSettleTheOptionsTheWindowsInstallerTextAndTheLogLines)
{
    // The flags are written 0 or 1; log lists the installer log lines in order, and msiArguments
    // is the exact text, trailing blank included.
    struct Case {
        std::vector<std::string> words;
        bool silent, unattended, noReboot, stopServices;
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
        // The exit-code convention changes nothing of the installation.
        {{"silent", "MsiExitCodes"},                      1, 0, 1, 1, {kSilent, kNoReboot, kDebug},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log "},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(Words(c.words));
        // Each case starts from a new machine, so the installer log holds only this run's lines
        // and the Windows directory is C:\WINDOWS again.
        fake::Reset();
        InstallOptions options;
        // ASSERT_EQ returns from the whole test, so a refused case also skips the cases after it.
        ASSERT_EQ(Run(c.words, &options), CommandLineResult::kAccepted);
        EXPECT_STREQ(options.msiArguments, c.msiArguments);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.unattended, c.unattended);
        EXPECT_EQ(options.noReboot, c.noReboot);
        EXPECT_EQ(options.stopServices, c.stopServices);
        EXPECT_EQ(LogMessages(kInstallerLog), c.log);
        EXPECT_TRUE(fake::Dialogs().empty());
    }
}

// A deployment agent's job runs where no one can see a dialog: the Windows Installer's user interface
// would wait there for ever for an answer.
TEST_F(CommandLineTest, WhereNoOneCanSeeTheWindowsInstallerGetsNoUserInterface)
{
    const char* const kHidden = "No one can see this desktop: the Windows Installer runs with no user interface";
    const struct {
        std::vector<std::string> words;
        const char* msiArguments;
        std::vector<std::string> log;
    } cases[] = {
        {{},
         "/qn REBOOT=Force /L+ C:\\WINDOWS\\kvn4.22.00pf2.log ",
         {kHidden, "Reboot after install", "Debug logging enabled"}},
        {{"noreboot"},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log ",
         {kHidden, "No reboot after install", "Debug logging enabled"}},
        {{"unattended", "verbose"},
         "/qn REBOOT=ReallySuppress /Lv+ C:\\WINDOWS\\kvn4.22.00pf2.log ",
         {"Unattended install", kHidden, "No reboot after install", "Verbose logging enabled"}},
        {{"silent"},
         "/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log ",
         {"Silent install", "No reboot after install", "Debug logging enabled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Words(c.words));
        fake::Reset();
        // With no one to see a dialog, /qn goes first even when no word asked for it and replaces
        // unattended's /qb; the hidden line is logged after the mode line, and not at all when
        // silent already gave /qn.
        fake::SetDialogsVisible(false);
        InstallOptions options;
        ASSERT_EQ(Run(c.words, &options), CommandLineResult::kAccepted);
        EXPECT_STREQ(options.msiArguments, c.msiArguments);
        EXPECT_EQ(LogMessages(kInstallerLog), c.log);
        // The run keeps the mode its words gave it: its own refusals stay as they are.
        EXPECT_EQ(IsInteractive(&options), c.words.empty() || c.words[0] == "noreboot");
    }
}

// Each refused run shows one error dialog and logs its text once, followed only by the refused
// words, each quoted and separated by a blank; accepted words such as silent are not named.
TEST_F(CommandLineTest, RejectedCommandLinesShowTheirDialogAndLogItsTextWithTheWordsRefused)
{
    const std::string longWord = std::string("log=") + std::string(256, 'x');     // longer than 259
    // With .log added the path is 3 + 250 + 4 = 257 characters; the valid log= word after it does
    // not make the line acceptable.
    const std::string longPath = std::string("log=c:\\") + std::string(250, 'x'); // path longer than 255
    const std::string quotedPath = "log=c:\\my \"logs\"\\fix.log";                // a quote cannot be passed on
    // A help word beside an invalid word is refused rather than shown as help.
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
        // EXPECT rather than ASSERT, so the dialog and log are still checked when the result
        // differs.
        EXPECT_EQ(Run(c.words, &options), CommandLineResult::kRefused);
        // Asserted before Dialogs()[0] is read, so an empty record stops the test instead of
        // indexing past it.
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].text, c.text);
        EXPECT_EQ(fake::Dialogs()[0].caption, kParametersCaption);
        EXPECT_EQ(fake::Dialogs()[0].type, static_cast<unsigned>(OS_MB_ICONERROR));
        EXPECT_EQ(LogMessages(kInstallerLog),
                  std::vector<std::string>{std::string(c.text) + " Words refused: " + c.refused});
    }
}

// The expected texts are C++ escapes: \\\" is a backslash and a quote, so a path with a blank
// reaches msiArguments as \"c:\my logs\fix.log\", quoted inside the quoted /V text.
TEST_F(CommandLineTest, MsiLogPathWithABlankIsQuotedForTheWindowsInstaller)
{
    // In the third case \t is a real tab character after c:\tab, and it counts as a blank.
    const struct {
        const char* word;
        const char* argument;
    } cases[] = {
        {"log=c:\\logs\\fix.log", "c:\\logs\\fix.log"},
        {"log=c:\\my logs\\fix.log", "\\\"c:\\my logs\\fix.log\\\""},
        {"log=c:\\tab\there.log", "\\\"c:\\tab\there.log\\\""},
        // Backslashes before the closing quote are doubled, so that they stay backslashes.
        {"log=d:\\my x.log\\", "\\\"d:\\my x.log\\\\\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        fake::Reset();
        EXPECT_EQ(LogArgument(c.word), c.argument);
    }
}

// The table shows the rules: a drive or UNC path keeps its place; logs\fix and \fix go to drive
// C:, though a\fix is kept as given; a bare name goes to the Windows directory; .log is added only
// when the value holds no dot, so c:\x.logs\fix gets none; an empty value or a lone extension
// falls back to the default name.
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
        fake::Reset();
        EXPECT_EQ(LogArgument(std::string("log=") + c.value), c.path);
    }
}

// Every help spelling, even after silent, shows the information dialog with the full help and
// returns kHelpShown; the log holds one line, the narrow copy, and no Silent install line.
TEST_F(CommandLineTest, HelpWordsShowTheHelpAndLogItsNarrowCopyOnly)
{
    // The log line: its time stamp, the narrow copy with its line breaks written as CR LF, and CR LF.
    std::string logLine = "2006/1/29 18:42:5  - ";
    // Each line break in the narrow copy becomes CR LF, and a final CR LF ends the line; its time
    // stamp comes from the local time Reset sets.
    for (const char* c = kHelpLogText; *c; ++c)
        logLine += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    logLine += "\r\n";
    for (const char* word : {"/?", "?", "-?", "-h", "/H", "-help", "/help", "HELP"}) {
        SCOPED_TRACE(word);
        fake::Reset();
        InstallOptions options;
        EXPECT_EQ(Run({"silent", word}, &options), CommandLineResult::kHelpShown);
        ASSERT_EQ(fake::Dialogs().size(), 1u);
        EXPECT_EQ(fake::Dialogs()[0].caption, kParametersCaption);
        EXPECT_EQ(fake::Dialogs()[0].type, static_cast<unsigned>(OS_MB_ICONINFORMATION));
        EXPECT_EQ(fake::Dialogs()[0].text, kHelpDialogText);
        // Nothing but the help: no option line before it.
        EXPECT_EQ(fake::FileContent(kInstallerLog), logLine);
    }
}

// A program named silent still runs interactive, and Debug alone gives /L*v+ with the default log.
TEST_F(CommandLineTest, ProgramNameIsNeverTakenForAWord)
{
    InstallOptions options;
    ASSERT_EQ(Run({"Debug"}, &options, "silent"), CommandLineResult::kAccepted);
    EXPECT_FALSE(options.silent);
    EXPECT_STREQ(options.msiArguments, "REBOOT=Force /L*v+ C:\\WINDOWS\\kvn4.22.00pf2.log ");
    // Reset before the second run so its log and dialogs start empty; options is reused, and the
    // run with no words still leaves silent false.
    fake::Reset();
    ASSERT_EQ(Run({}, &options, "silent"), CommandLineResult::kAccepted);
    EXPECT_FALSE(options.silent);
}

// Refusals and help end with kInstallFailed by default; msiexitcodes anywhere on the line turns a
// refusal, a reboot conflict included, into kInstallerInvalidCommandLine, but help with it still
// gives kInstallFailed.
TEST_F(CommandLineTest, MainStopsAtARefusedCommandLineOrHelpWithTheCodeOfEitherConvention)
{
    const struct {
        std::vector<std::string> words;
        int exitCode;
    } cases[] = {
        {{"silent", "bogus"}, kInstallFailed},
        {{"silent", "noreboot", "forcereboot"}, kInstallFailed},
        {{"silent", "/?"}, kInstallFailed},
        // Wherever the word stands, a refused command line is told in the Windows Installer's code.
        {{"bogus", "msiexitcodes"}, kInstallerInvalidCommandLine},
        {{"MSIEXITCODES", "forcereboot", "noreboot"}, kInstallerInvalidCommandLine},
        {{"msiexitcodes", "help"}, kInstallFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Words(c.words));
        fake::Reset();
        Arguments arguments("tarsenel.exe", c.words);
        EXPECT_EQ(TarsenelMain(arguments.argc(), arguments.argv()), c.exitCode);
        // No message mentions Manufacturer, so main stopped before any step that logs one.
        for (const std::string& message : LogMessages(kInstallerLog))
            EXPECT_EQ(message.find("Manufacturer"), std::string::npos);
        EXPECT_EQ(LogMessages(kInstallerLog).back(), "Exiting with code " + std::to_string(c.exitCode));
    }
    // After the last case, msiexitcodes with help, nothing has been written to standard output.
    EXPECT_EQ(fake::Stdout(), "");
}

} // namespace
