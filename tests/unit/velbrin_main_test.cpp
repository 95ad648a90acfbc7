// The maintenance tool from its command line: the words, their order, the usage text, the log
// files and the exit code.
#include <stdint.h>

#include <string>
#include <vector>

#include "common/output.h"
#include "common/windows_installer.h"
#include "maintenance/velbrin_main.h"
#include "tests/shared/command_words.h"
#include "tests/shared/velbrin_usage.h"
#include "tests/unit/machine_test.h"
#include "tests/unit/qxfix_machine.h"

namespace
{

using namespace qxfix;

// The console text LIST prints for the two records that AddTwoQxFixes sets up: six tab-labelled
// lines for each, each line opened by a newline. With the two start-up lines, these twelve lines
// make the 14 log messages counted in later tests.
const char kListing[] = "\nqxFix:\t\tkvn4.22.00pf2\nDescription:\tAgent fix for the IPC service\nGroup:\t\tCritical"
                        "\nDate Installed:\t20060129\nPackage Code:\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"
                        "\nBase Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}"
                        "\nqxFix:\t\tkvn4.22.00pf3\nDescription:\tServer fix for the scheduler\nGroup:\t\tSecurity"
                        "\nDate Installed:\t20060214\nPackage Code:\t{F1E2D3C4-B5A6-9788-6950-4132ABCDEF10}"
                        "\nBase Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}";

// REMOVE ALL's console text: one heading, then an attempt line and an exit-code line for each
// record in listing order, pf2 before pf3, each uninstall exiting with code 0.
const char kRemovedBoth[] = "\nRemoving all Korvane patches on the system"
                            "\nAttempting to uninstall kvn4.22.00pf2"
                            "\nThe qxFix kvn4.22.00pf2 uninstall process exited with Windows Installer return code 0"
                            "\nAttempting to uninstall kvn4.22.00pf3"
                            "\nThe qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 0";

class VelbrinMainTest : public MachineTest
{
  protected:
    // The words follow the program name "velbrin.exe" as its arguments, and VelbrinMain's return
    // value is the exit code each case checks.
    static int Run(std::vector<std::string> words)
    {
        Arguments arguments("velbrin.exe", std::move(words));
        return VelbrinMain(arguments.argc(), arguments.argv());
    }
};

TEST_F(VelbrinMainTest, WordsAreTakenInOrderWithTheirNeedsOnTheConsole)
{
    // The console's words for a REMOVE without a name, for the removal of kvn4.22.00pf3, and for a name
    // that is not installed.
    const std::string noName = "\nThe name of a patch must be specified with the REMOVE argument\n";
    const std::string removedPf3 =
        "\nAttempting to uninstall kvn4.22.00pf3"
        "\nThe qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 0";
    // The name is echoed as typed, so a word such as LIST that stands after REMOVE is taken as a
    // patch name and not as a word of the tool.
    auto notInstalled = [](const std::string& name) {
        return "\nPatch " + name + " does not appear to be installed. Unable to uninstall.";
    };
    // Starts with a real record's name, so matching on a prefix alone would accept it; the case
    // expects a refusal.
    const std::string longName = "kvn4.22.00pf2-and-much-more";
    const struct {
        std::vector<std::string> words;
        int exitCode;
        std::string out;
        // How many uninstall processes the run starts: 2 for each run that removes ALL, 1 for a
        // single name.
        size_t started;
    } cases[] = {
        {{}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"help"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"/H"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"LOG=x.log"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"SILENT"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"HELP", "LIST"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"DEBUG", "LIST"}, kVelbrinExitFailure, kVelbrinUsage, 0},
        {{"LIST", "DEBUG"}, kVelbrinExitFailure, std::string(kListing) + kVelbrinUsage, 0},
        {{"LIST", "HELP"}, kVelbrinExitSuccess, kListing, 0},
        {{"LIST", "/H"}, kVelbrinExitSuccess, kListing, 0},
        {{"SILENT", "LIST"}, kVelbrinExitSuccess, "", 0},
        {{"list", "SILENT", "REMOVE", "all"}, kVelbrinExitSuccess, kListing, 2},
        {{"REMOVE"}, kVelbrinExitFailure, noName + kVelbrinUsage, 0},
        {{"REMOVE", "LIST"}, kVelbrinExitFailure, notInstalled("LIST"), 0},
        {{"REMOVE", "LSIT"}, kVelbrinExitFailure, notInstalled("LSIT"), 0},
        {{"REMOVE", "all"}, kVelbrinExitSuccess, kRemovedBoth, 2},
        {{"REMOVE", "KVN4.22.00PF3", "LIST", "REMOVE"},
         kVelbrinExitFailure,
         removedPf3 + kListing + noName + kVelbrinUsage,
         1},
        // A name longer than any record's.
        {{"REMOVE", longName}, kVelbrinExitFailure, notInstalled(longName), 0},
    };
    // Each case starts from the same two records on a freshly reset machine, so output, processes
    // and files from one case never reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(Words(c.words));
        fake::Reset();
        AddTwoQxFixes();
        EXPECT_EQ(Run(c.words), c.exitCode);
        EXPECT_EQ(fake::Stdout(), c.out);
        EXPECT_EQ(fake::StartedProcesses().size(), c.started);
        // None of these failures opens a dialog; they are reported on the console alone.
        EXPECT_TRUE(fake::Dialogs().empty());
    }
}

// In each case every word is checked before any is acted on: one unknown word anywhere gives only
// the usage, with no process and no log file.
TEST_F(VelbrinMainTest, AWordThatIsNoneOfTheToolsOwnPrintsTheUsageBeforeAnythingRuns)
{
    // Each line would list, remove or log but for its unknown word, wherever that stands.
    const std::vector<std::string> cases[] = {
        {"LSIT"},
        {"REMOVEALL"},
        {"LOG=c:\\inv.log", "SILENT", "xlog=c:\\x.log", "LIST"},
        {"LOG=c:\\inv.log", "DEBUG", "LIST", "LSIT"},
        {"REMOVE", "ALL", "FOO"},
        {"LIST", ""},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(Words(words));
        fake::Reset();
        AddTwoQxFixes();
        EXPECT_EQ(Run(words), kVelbrinExitFailure);
        EXPECT_EQ(fake::Stdout(), kVelbrinUsage);
        EXPECT_TRUE(fake::StartedProcesses().empty());
        // LOG= stands before the unknown word in two cases, yet its file is never made, so no word
        // runs before all are known.
        EXPECT_FALSE(fake::FileExists("c:\\inv.log"));
        EXPECT_TRUE(fake::Dialogs().empty());
    }
}

TEST_F(VelbrinMainTest, ALogLineThatCouldNotBeWrittenEndsTheRunWithExitCodeOne)
{
    // Passed as a count of refused lines, this covers every line any of these runs writes.
    const int kEveryLine = 1000; // more lines than any of these runs writes
    const struct {
        const char* label;
        std::vector<std::string> words;
        // Cases with 0 inject no fault, so their failure comes from the path itself (a missing
        // folder, or DEBUG with no LOG path) or from the disk space below.
        int refusedLines; // how many of the first log lines the disk refuses; 0: the path alone decides
        std::string out;
        // SIZE_MAX leaves the disk unlimited. The one case that gives 300 bytes fills the disk
        // partway through a line of the inventory.
        size_t freeDiskSpace = SIZE_MAX;
    } cases[] = {
        {"the fleet inventory into a missing folder", {"SILENT", "LOG=C:\\missing\\inv.log", "LIST"}, 0, ""},
        {"a listing into a missing folder", {"LOG=C:\\missing\\inv.log", "LIST"}, 0, kListing},
        {"debug lines without a path", {"SILENT", "DEBUG", "LIST"}, 0, ""},
        {"every line refused", {"SILENT", "LOG=c:\\inv.log", "LIST"}, kEveryLine, ""},
        {"only the first line lost", {"LOG=c:\\inv.log", "LIST"}, 1, kListing},
        {"the inventory cut in the middle of a line on a full disk", {"SILENT", "LOG=c:\\inv.log", "LIST"}, 0, "", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        AddTwoQxFixes();
        fake::SetFreeDiskSpace(c.freeDiskSpace);
        // Only the first refusedLines appends fail, so "only the first line lost" still writes the
        // rest, yet the run ends with exit code 1.
        if (c.refusedLines > 0) fake::Fail("OsAppendToFile", OS_ERROR_ACCESS_DENIED, 0, c.refusedLines);
        EXPECT_EQ(Run(c.words), kVelbrinExitFailure);
        EXPECT_EQ(fake::Stdout(), c.out);
        // Unlike the command-line errors above, a log that cannot be written opens at least one
        // dialog, while the console output is unchanged.
        EXPECT_FALSE(fake::Dialogs().empty());
    }
    // The same run with every line written succeeds.
    fake::Reset();
    AddTwoQxFixes();
    // The control run: with nothing refused, the same words succeed and write 2 start-up lines
    // plus 6 for each of the 2 records.
    EXPECT_EQ(Run({"SILENT", "LOG=c:\\inv.log", "LIST"}), kVelbrinExitSuccess);
    EXPECT_EQ(LogMessages("c:\\inv.log").size(), 14u);
}

TEST_F(VelbrinMainTest, LogAndDebugRouteMessagesFromTheMomentTheirWordIsReached)
{
    AddTwoQxFixes();
    // The folder must exist for the log file to be opened inside it.
    fake::AddDirectory("D:\\Logs");
    // The path is taken in lower case; debug logging starts only at DEBUG, after the first listing.
    EXPECT_EQ(Run({"LOG=D:\\Logs\\Fix.LOG", "LIST", "DEBUG", "SILENT", "REMOVE", "kvn4.22.00pf9"}),
              kVelbrinExitFailure);
    // The file is looked up under the lower-case form of the path given with LOG=.
    std::vector<std::string> log = LogMessages("d:\\logs\\fix.log");
    ASSERT_GE(log.size(), 15u);
    EXPECT_EQ(log[0], "velbrin version: 1.0.0.0");
    EXPECT_EQ(log[1], "Build level: Level_01");
    EXPECT_EQ(log[2], "qxFix:\t\tkvn4.22.00pf2");
    EXPECT_EQ(log[13], "Base Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}");
    // Entries 2 to 13 are the listing, so the debug line comes only after it, when DEBUG is
    // reached.
    EXPECT_EQ(log[14], "Debug logging enabled");
    EXPECT_EQ(log[15], "Running SILENT");
    EXPECT_EQ(log[16], "Running REMOVE");
    // During REMOVE, debug logging reports each record it visits while looking for pf9, which is
    // not installed.
    EXPECT_EQ(log[17], "qxFix has been set to kvn4.22.00pf2");
    EXPECT_EQ(log.back(), "Patch kvn4.22.00pf9 does not appear to be installed. Unable to uninstall.");
    // The written line carries a time stamp whose fields are not zero-padded, then " - ", before
    // the message text that LogMessages returns.
    EXPECT_EQ(FileLines("d:\\logs\\fix.log")[0], "2006/1/29 18:42:5  - velbrin version: 1.0.0.0");
    // The console heard the listing, and nothing after SILENT.
    EXPECT_EQ(fake::Stdout(), kListing);
}

TEST_F(VelbrinMainTest, ASecondLogWordSwitchesTheFileAndWritesTheStartUpLinesAgain)
{
    AddTwoQxFixes();
    // SILENT stays in force after the switch to the second file, so the console stays empty to the
    // end.
    EXPECT_EQ(Run({"LOG=c:\\one.log", "SILENT", "LIST", "LOG=c:\\two.log", "REMOVE", "ALL"}), kVelbrinExitSuccess);
    std::vector<std::string> one = LogMessages("c:\\one.log");
    std::vector<std::string> two = LogMessages("c:\\two.log");
    ASSERT_EQ(one.size(), 14u);
    EXPECT_EQ(one[0], "velbrin version: 1.0.0.0");
    EXPECT_EQ(one[13], "Base Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}");
    // The second file starts again with the version and build lines, then holds only what ran
    // after its LOG word.
    EXPECT_EQ(two, (std::vector<std::string>{
                       "velbrin version: 1.0.0.0",
                       "Build level: Level_01",
                       "Removing all Korvane patches on the system",
                       "Attempting to uninstall kvn4.22.00pf2",
                       "The qxFix kvn4.22.00pf2 uninstall process exited with Windows Installer return code 0",
                       "Attempting to uninstall kvn4.22.00pf3",
                       "The qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 0",
                   }));
    EXPECT_EQ(fake::Stdout(), "");
}

TEST_F(VelbrinMainTest, FailedRemovalsGiveExitCodeOneAndTheScanGoesOn)
{
    // REMOVE with no records fails with this line, while LIST with none succeeds and prints the
    // next one.
    const std::string nothingToRemove = "\nvelbrin is unable to locate any qxFixes for removal\n";
    const std::string nothingFound = "\nThe velbrin utility did not find any qxFixes installed\n";
    const std::string exited3010 =
        "\nThe qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 3010";
    const struct {
        const char* label;
        bool installed;
        OsDword msiexecCode;
        std::vector<std::string> words;
        int exitCode;
        std::string lastOut;
    } cases[] = {
        {"nothing installed, REMOVE",
         false,
         kInstallerSuccess,
         {"REMOVE", "kvn4.22.00pf2"},
         kVelbrinExitFailure,
         nothingToRemove},
        {"nothing installed, LIST", false, kInstallerSuccess, {"LIST"}, kVelbrinExitSuccess, nothingFound},
        {"installer error, then LIST",
         true,
         kInstallerFatalError,
         {"REMOVE", "kvn4.22.00pf2", "LIST"},
         kVelbrinExitFailure,
         kListing},
        {"restart required", true, kInstallerRebootRequired, {"REMOVE", "ALL"}, kVelbrinExitSuccess, exited3010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        // With no records added, no uninstall program is set up either. Otherwise the code given
        // is what each uninstall exits with.
        if (c.installed) AddTwoQxFixes(c.msiexecCode);
        EXPECT_EQ(Run(c.words), c.exitCode);
        const std::string& out = fake::Stdout();
        // Only the tail of the console text is compared. std::min keeps the start of substr in
        // range when the output is shorter than expected, so that case simply fails.
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.lastOut.size())), c.lastOut);
    }
}

TEST_F(VelbrinMainTest, ALogPathTooLongForItsBufferIsNeverOpened)
{
    AddTwoQxFixes();
    // 300 characters after "c:\" exceed the buffer that holds the path, so the file is never
    // opened.
    EXPECT_EQ(Run({"LOG=c:\\" + std::string(300, 'l'), "LIST"}), kVelbrinExitFailure);
    // Each line that cannot be written shows the open-failure box, and the run goes on to its end.
    ASSERT_EQ(fake::Dialogs().size(), 14u);
    EXPECT_EQ(fake::Dialogs()[0].caption, "Application Execution Error");
    EXPECT_EQ(fake::Stdout(), kListing);
}

TEST_F(VelbrinMainTest, EveryOneOfTwentyOneQxFixesIsListedAndRemoved)
{
    AddManyQxFixes(21);
    auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        // Each search starts one past the last hit, so overlapping occurrences are counted too.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    // The command line expected for qxFix n: the installer path in quotes, the product after
    // /package, the patch after /uninstall, then /passive /norestart.
    auto started = [](int n) {
        return std::string("\"") + kMsiexec + "\" /package " + kProductA + " /uninstall " + ManyPatch(n) +
               " /passive /norestart";
    };

    EXPECT_EQ(Run({"LIST"}), kVelbrinExitSuccess);
    EXPECT_EQ(count(fake::Stdout(), "\nqxFix:\t\t"), 21u);
    // The 21st record is checked with its description, so the listing reaches the last of them.
    EXPECT_NE(fake::Stdout().find("\nqxFix:\t\t" + ManyName(21) + "\nDescription:\tfix 21"), std::string::npos);
    EXPECT_NE(fake::Stdout().find("\nPackage Code:\t" + ManyPatch(21) + "\n"), std::string::npos);

    fake::Reset();
    AddManyQxFixes(21);
    EXPECT_EQ(Run({"REMOVE", ManyName(21)}), kVelbrinExitSuccess);
    ASSERT_EQ(fake::StartedProcesses().size(), 1u);
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine, started(21));

    fake::Reset();
    AddManyQxFixes(21);
    EXPECT_EQ(Run({"REMOVE", "ALL"}), kVelbrinExitSuccess);
    ASSERT_EQ(fake::StartedProcesses().size(), 21u);
    // REMOVE ALL starts one process for each record, in record order from 1 to 21.
    for (int n = 1; n <= 21; ++n)
        EXPECT_EQ(fake::StartedProcesses()[n - 1].commandLine, started(n));
}

TEST_F(VelbrinMainTest, AQxFixWhosePatchKeyIsNoPackedGuidIsNotRemoved)
{
    AddQxFix("kvn4.22.00pf2", "Agent fix for the IPC service", "Critical", kProductA);
    // 32 characters, as in a packed GUID, but not hex digits, so the patch cannot be read from the
    // key and no process starts.
    AddInstallerPatch(kSystemAccount, kProductAPacked, std::string(32, 'Z'), "QX Critical Fix kvn4.22.00pf2",
                      "20060129");
    fake::AddProgram(kMsiexec, 0);
    EXPECT_EQ(Run({"REMOVE", "kvn4.22.00pf2"}), kVelbrinExitFailure);
    EXPECT_TRUE(fake::StartedProcesses().empty());
    EXPECT_EQ(fake::Stdout(), "\nAttempting to uninstall kvn4.22.00pf2"
                              "\nThe patch code of qxFix kvn4.22.00pf2 was not found. Unable to uninstall.");
}

TEST_F(VelbrinMainTest, AQxFixWhoseProductCodeIsNoBracedGuidIsListedWithoutItAndNotRemoved)
{
    const std::string cases[] = {
        // Packed, this one is product A's key, so its patch would be found: only its form gives it away.
        std::string(kProductA) + " /i \\\\x\\y",
        "/package /i \\\\x\\y /uninstall",
        "{12345678-ABCD-EF01-2345-6789ABCDEF0}",
    };
    for (const std::string& code : cases) {
        SCOPED_TRACE(code);
        fake::Reset();
        AddQxFix("kvn4.22.00pf2", "Agent fix for the IPC service", "Critical", code);
        // The patch is registered under product A's packed key, so only the form of the product
        // code keeps it from being found.
        AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "QX Critical Fix kvn4.22.00pf2", "20060129");
        fake::AddProgram(kMsiexec, 0);
        EXPECT_EQ(Run({"LIST", "REMOVE", "kvn4.22.00pf2"}), kVelbrinExitFailure);
        EXPECT_TRUE(fake::StartedProcesses().empty());
        // The listing leaves Date Installed, Package Code and Base Product empty, and the removal
        // then reports that the patch code was not found.
        EXPECT_EQ(fake::Stdout(), "\nqxFix:\t\tkvn4.22.00pf2\nDescription:\tAgent fix for the IPC service"
                                  "\nGroup:\t\tCritical\nDate Installed:\t\nPackage Code:\t\nBase Product:\t"
                                  "\nAttempting to uninstall kvn4.22.00pf2"
                                  "\nThe patch code of qxFix kvn4.22.00pf2 was not found. Unable to uninstall.");
    }
}

} // namespace
