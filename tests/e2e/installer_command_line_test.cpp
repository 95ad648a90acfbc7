// tarsenel.exe under Wine: its command line, help, dialogs and log file, and what the file is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string.h>

#include "installer/exit_codes.h"
#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/command_words.h"
#include "tests/shared/tarsenel_dialogs.h"
#include "tests/shared/tarsenel_help.h"

namespace
{

class InstallerCommandLine : public ::testing::Test
{
  protected:
    // Removing the log before each run makes Lines(Log()) see only that run's lines; the loop at
    // 198 calls SetUp again for the same reason, because every case shares one test.
    void SetUp() override { e2e::RemoveFile(Log()); }
    static std::string Log() { return e2e::HostPath(e2e::kInstallerLog); }
    static e2e::RunResult Run(const std::vector<std::string>& words)
    {
        return e2e::Run(e2e::DistProgram("tarsenel.exe"), words);
    }
};

TEST_F(InstallerCommandLine, HelpShowsTheInformationDialogAndLogsTheHelpText)
{
    e2e::RunResult run = Run({"/?"});
    // Help ends with the same failing exit code as rejected words, even though it shows an
    // information icon rather than an error one.
    EXPECT_EQ(run.exitCode, kInstallFailed);
    ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
    EXPECT_EQ(run.dialogs[0].caption, kParametersCaption);
    EXPECT_EQ(run.dialogs[0].type, static_cast<unsigned>(OS_MB_ICONINFORMATION));
    // Wine's trace cuts the text after 300 or so characters: what it shows is the help's beginning,
    // at least through the Package For The Web parameters and the heading of the qxFix ones.
    const std::string dialogText = kHelpDialogText;
    const std::string heading = "QX Critical Fix (qxFix) parameters:\n";
    ASSERT_NE(dialogText.find(heading), std::string::npos);
    // The opening runs from the start of the help through the end of the qxFix heading. The shown
    // text must begin with the whole opening and must also be a prefix of the full text, so it may
    // be cut short only after the heading.
    const std::string opening = dialogText.substr(0, dialogText.find(heading) + heading.size());
    const std::string shown = run.dialogs[0].text;
    EXPECT_EQ(shown.substr(0, opening.size()), opening);
    EXPECT_EQ(shown, dialogText.substr(0, shown.size()));
    // Between the run's first and last lines, one line holds the narrow copy whole, its line breaks
    // written as CR LF.
    std::vector<std::string> lines = e2e::Lines(Log(), true);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "tarsenel 1.0.0.0 started with the words: /?");
    EXPECT_EQ(lines.back(), "Exiting with code 1");
    std::string logged;
    // The log writes line breaks as CR LF, so each "\n" in the narrow help text is widened to
    // "\r\n" before comparing.
    for (const char* c = kHelpLogText; *c; ++c)
        logged += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    std::string log = e2e::ReadFile(Log());
    // second is where the log's second line starts. Searching backwards from size - 3 steps over
    // the CR LF that ends the file, finding the one that ends the next-to-last line; adding 2
    // gives where the "Exiting" line starts.
    size_t second = log.find("\r\n") + 2;
    size_t last = log.rfind("\r\n", log.size() - 3) + 2;
    std::string help = log.substr(second, last - second);
    // The first " - " separates the timestamp from the message, so everything after it is the
    // logged help text.
    size_t dash = help.find(" - ");
    ASSERT_NE(dash, std::string::npos) << log;
    // The slice stops at the start of the last line, so it keeps the CR LF that ends the help
    // line.
    EXPECT_EQ(help.substr(dash + 3), logged + "\r\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(InstallerCommandLine, RejectedWordsShowTheErrorDialogAndLogItsTextWithTheWords)
{
    const struct {
        std::vector<std::string> words;
        const char* text;
        const char* refused;
    } cases[] = {
        {{"bogus", "silent", "-s"}, kInvalidParameters, "\"bogus\" \"-s\""},
        {{"forcereboot", "noreboot"}, kRebootConflict, "\"forcereboot\" \"noreboot\""},
        {{"noreboot", "forcereboot"}, kRebootConflict, "\"noreboot\" \"forcereboot\""},
    };
    for (const auto& c : cases) {
        // Each failure is labelled with the words of the case that produced it.
        SCOPED_TRACE(Words(c.words));
        SetUp();
        e2e::RunResult run = Run(c.words);
        EXPECT_EQ(run.exitCode, kInstallFailed);
        ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
        EXPECT_EQ(run.dialogs[0].text, c.text);
        EXPECT_EQ(run.dialogs[0].caption, kParametersCaption);
        EXPECT_EQ(run.dialogs[0].type, static_cast<unsigned>(OS_MB_ICONERROR));
        EXPECT_EQ(
            e2e::Lines(Log(), true),
            (std::vector<std::string>{"tarsenel 1.0.0.0 started with the " + Words(c.words),
                                      std::string(c.text) + " Words refused: " + c.refused, "Exiting with code 1"}));
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(InstallerCommandLine, OptionLinesGoToTheLogInTheWindowsDirectoryInTheLineFormat)
{
    // No product on this machine: the run goes on from the options to the product check and ends there.
    e2e::RunResult run = Run({"silent", "debug", "log=x"});
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
    // The run fails at the product check without a dialog, even though only "silent" was asked
    // for.
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = e2e::Lines(Log());
    const char* messages[] = {"tarsenel 1.0.0.0 started with the words: silent debug log=x",
                              "Silent install",
                              "No reboot after install",
                              "Debug logging enabled",
                              "Manufacturer: ",
                              "ProductName: ",
                              "Model: 0000",
                              "Failed to find Korvane root directory",
                              "Exiting with code 1"};
    // Comparing the count first means an extra or missing log line fails here, not as an
    // out-of-range index in the loop.
    ASSERT_EQ(lines.size(), sizeof messages / sizeof *messages);
    for (size_t i = 0; i < lines.size(); ++i) {
        // 2026/12/12 9:5:7  - Silent install: plain numbers, the second two characters wide.
        EXPECT_TRUE(
            ::testing::Matcher<std::string>(
                ::testing::MatchesRegex("[0-9]{4}/[0-9]{1,2}/[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}:([0-9] |[0-9]{2}) - .*"))
                .Matches(lines[i]))
            << lines[i];
        // Each message is the text after the first " - ", matched in the same order as the array.
        EXPECT_EQ(lines[i].substr(lines[i].find(" - ") + 3), messages[i]);
    }
}

TEST_F(InstallerCommandLine, ProgramIsA32BitConsoleExecutableWithItsVersionAndOnlyWindowsImports)
{
    std::string description;
    // e2e::Wine runs a host shell command and returns its output through the pointer; here it runs
    // the file utility on the built program.
    ASSERT_EQ(e2e::Wine("file " + e2e::DistProgram("tarsenel.exe"), &description), 0);
    EXPECT_NE(description.find("PE32 executable (console) Intel 80386"), std::string::npos) << description;
    std::string imports;
    e2e::Wine("i686-w64-mingw32-objdump -p " + e2e::DistProgram("tarsenel.exe") + " | grep 'DLL Name'", &imports);
    // The first occurrence of each allowed DLL name is cut out of the objdump lines. Any ".dll"
    // left afterwards is an import outside this list.
    for (const char* dll : {"KERNEL32.dll", "USER32.dll", "ADVAPI32.dll", "msvcrt.dll", "ole32.dll", "OLEAUT32.dll"})
        imports =
            imports.find(dll) == std::string::npos ? imports : imports.replace(imports.find(dll), strlen(dll), "");
    EXPECT_EQ(imports.find(".dll"), std::string::npos) << "unexpected import: " << imports;
    std::string resources = e2e::ReadFile(e2e::DistProgram("tarsenel.exe"));
    // wide appends a zero byte after each character, giving the UTF-16LE form that ASCII strings
    // take in PE version resources.
    auto wide = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += std::string(1, c) + '\0';
        return out;
    };
    EXPECT_NE(resources.find(wide("Zentrik Korvane Patch Uninstall Utility")), std::string::npos);
    EXPECT_NE(resources.find(wide("1.0.0.0")), std::string::npos);
    // The manifest is searched for as narrow text, unlike the version strings above.
    EXPECT_NE(resources.find("requireAdministrator"), std::string::npos);
}

} // namespace
