// velbrin.exe under Wine: a real registry with the product's Patches node (32-bit view) and the
// Windows Installer's records (64-bit view), and a stand-in msiexec.exe in the system directory that
// records its command line and exits with the code a test chooses.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "maintenance/velbrin_main.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/command_words.h"
#include "tests/shared/velbrin_console.h"
#include "tests/shared/velbrin_usage.h"

namespace
{

// The product code passed to every removal as /package, and the patch codes expected in the
// listing for kvn4.22.00pf2 and kvn4.22.00pf3.
const char kProductA[] = "{12345678-ABCD-EF01-2345-6789ABCDEF01}";
const char kPatch1[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const char kPatch2[] = "{F1E2D3C4-B5A6-9788-6950-4132ABCDEF10}";

// The product's Patches node, as a 32-bit program writes it (32-bit view), and the Windows
// Installer's records (64-bit view).
const char kProductNode[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                            "\"Description\"=\"Agent fix for the IPC service\"\n"
                            "\"Group\"=\"Critical\"\n"
                            "\"BaseProductCode\"=\"{12345678-ABCD-EF01-2345-6789ABCDEF01}\"\n\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf3]\n"
                            "\"Description\"=\"Server fix for the scheduler\"\n"
                            "\"BaseProductCode\"=\"{12345678-ABCD-EF01-2345-6789ABCDEF01}\"\n";
// Two patch keys under product A's key for the system account; each record's DisplayName names its
// fix, and its Installed value becomes the listing's date.
const char kInstallerRecords[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
    "87654321DCBA10FE32547698BADCFE10\\Patches\\D3C2B1A0F5E4170628394A5B6C7D8E9F]\n"
    "\"DisplayName\"=\"QX Critical Fix kvn4.22.00pf2\"\n"
    "\"Installed\"=\"20060129\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
    "87654321DCBA10FE32547698BADCFE10\\Patches\\4C3D2E1F6A5B887996051423BADCFE01]\n"
    "\"DisplayName\"=\"QX Critical Fix kvn4.22.00pf3\"\n"
    "\"Installed\"=\"20060214\"\n";
// Written in reg.exe's short form for the deletes; Install and the other tests swap "HKLM" for
// HKEY_LOCAL_MACHINE for the import files.
const char kInstallerProductKey[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
    "87654321DCBA10FE32547698BADCFE10";

// Six lines per fix, in the order of the product node. The Group of kvn4.22.00pf3 is empty because
// its node has no Group value.
const std::vector<std::string> kListing = {
    "qxFix:\t\tkvn4.22.00pf2",
    "Description:\tAgent fix for the IPC service",
    "Group:\t\tCritical",
    "Date Installed:\t20060129",
    std::string("Package Code:\t") + kPatch1,
    std::string("Base Product:\t") + kProductA,
    "qxFix:\t\tkvn4.22.00pf3",
    "Description:\tServer fix for the scheduler",
    "Group:\t\t",
    "Date Installed:\t20060214",
    std::string("Package Code:\t") + kPatch2,
    std::string("Base Product:\t") + kProductA,
};

// Standard output is in text mode: each line break reaches it as CR LF.
std::string Console(const std::string& text)
{
    std::string out;
    // For example, "a\nb" becomes "a\r\nb".
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string Console(const std::vector<std::string>& messages) { return Console(ConsoleText(messages)); }

// The line that the recording msiexec writes for one removal: the quoted system msiexec path, the
// product as /package, the patch code after /uninstall, /passive /norestart, and the system
// directory as the folder.
std::string Recorded(const std::string& patchCode)
{
    return std::string("msiexec.exe|\"C:\\windows\\system32\\msiexec.exe\" /package ") + kProductA + " /uninstall " +
           patchCode + " /passive /norestart|C:\\windows\\system32";
}

// Drive L: mapped to a folder that holds inv.log on a full disk, for as long as the object lives.
// Where a file system can be mounted, the folder is a 16 KB tmpfs, filled but for room bytes after
// the log's earlier lines; elsewhere the log is a link to /dev/full, which takes no byte at all.
class FullDrive
{
  public:
    // The folder is named after the Wine prefix, with "-full-drive" appended.
    explicit FullDrive(size_t room) : folder_(e2e::Prefix() + "-full-drive")
    {
        // A mount or folder left over from an earlier run is cleared first.
        Shell("umount '" + folder_ + "' 2>/dev/null; rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'");
        // Mounting usually needs privileges; if the mount fails, the /dev/full branch is used.
        mounted_ = Shell("mount -t tmpfs -o size=16k tmpfs '" + folder_ + "' 2>/dev/null") == 0;
        if (mounted_) {
            // Three of its four pages for another file, and the fourth for the log but room bytes.
            e2e::WriteFile(folder_ + "/other", std::string(3 * kPage, 'o'));
            // With room 30, the log gets 4066 'x' bytes, so only 30 bytes of the 16 KB remain.
            e2e::WriteFile(Log(), std::string(kPage - room, 'x'));
        } else {
            // Every write to /dev/full fails for lack of space, so no byte is stored.
            Shell("ln -s /dev/full '" + Log() + "'");
        }
        // The l: entry under dosdevices makes Wine's drive L: the folder; -sfn replaces any l:
        // link already there.
        Shell("ln -sfn '" + folder_ + "' '" + Drive() + "'");
    }
    ~FullDrive()
    {
        // The drive link goes first, then the mount (a lazy unmount if the plain one fails), then
        // the folder.
        e2e::RemoveFile(Drive());
        if (mounted_) Shell("umount '" + folder_ + "' || umount -l '" + folder_ + "'");
        Shell("rm -rf '" + folder_ + "'");
    }
    FullDrive(const FullDrive&) = delete;
    FullDrive& operator=(const FullDrive&) = delete;

    bool Mounted() const { return mounted_; }
    std::string Log() const { return folder_ + "/inv.log"; }

  private:
    // Four pages make the 16 KB that the tmpfs is sized to.
    static const size_t kPage = 4096;
    static int Shell(const std::string& command) { return system(command.c_str()); }
    std::string Drive() const { return e2e::Prefix() + "/dosdevices/l:"; }

    std::string folder_;
    bool mounted_ = false;
};

class Maintenance : public ::testing::Test
{
  protected:
    // The stand-in takes the place of Wine's own msiexec.exe for the suite, which is put back at its end.
    static void SetUpTestSuite()
    {
        // The product node goes to the 32-bit view and the installer records to the 64-bit view,
        // matching where each is expected to be read from.
        TRACED(e2e::ImportRegistry(kProductNode, e2e::View32));
        TRACED(e2e::ImportRegistry(kInstallerRecords, e2e::View64));
        msiexec_ = new e2e::StandInMsiexec;
    }
    static void TearDownTestSuite()
    {
        delete msiexec_;
        msiexec_ = nullptr;
        e2e::RemoveFile(RecordFile());
        // Each delete names the view its key was imported to.
        e2e::Reg("delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32");
        e2e::Reg(std::string("delete '") + kInstallerProductKey + "' /f /reg:64");
    }
    // Removing the record keeps one test's msiexec runs out of the next test's checks.
    void SetUp() override { e2e::RemoveFile(RecordFile()); }

    static e2e::StandInMsiexec* msiexec_;
    static std::string RecordFile() { return e2e::HostPath("C:\\velbrin-msiexec.txt"); }

    // The record path is the Windows form of RecordFile(), and STANDIN_EXIT_MSIEXEC is the code
    // the recording msiexec exits with; no working folder is given.
    static e2e::RunResult Run(const std::vector<std::string>& words, const std::string& msiexecExitCode = "0")
    {
        return e2e::Run(e2e::DistProgram("velbrin.exe"), words, "",
                        {{"STANDIN_RECORD", "C:\\velbrin-msiexec.txt"}, {"STANDIN_EXIT_MSIEXEC", msiexecExitCode}});
    }
};

e2e::StandInMsiexec* Maintenance::msiexec_ = nullptr;

TEST_F(Maintenance, UsageTextIsPrintedWhateverTheConsoleSetting)
{
    // No words, SILENT alone, and /h together with a tool word all print the usage and exit with
    // failure.
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"SILENT"}, {"/h", "LIST"}}) {
        SCOPED_TRACE(Words(words));
        e2e::RunResult run = Run(words);
        EXPECT_EQ(run.exitCode, kVelbrinExitFailure);
        EXPECT_EQ(run.out, Console(kVelbrinUsage));
        EXPECT_TRUE(run.dialogs.empty());
    }
}

TEST_F(Maintenance, AWordThatIsNoneOfTheToolsOwnPrintsTheUsageAndNothingRuns)
{
    e2e::MakeDirectories(e2e::HostPath("C:\\logs"));
    e2e::RemoveFile(e2e::HostPath("C:\\logs\\unknown.log"));
    // A misspelled word, or an unknown word after valid ones, rejects the whole command before
    // anything is done, so no log is made even though LOG= comes first.
    const std::vector<std::string> cases[] = {{"LSIT"}, {"LOG=C:\\logs\\unknown.log", "REMOVE", "ALL", "REMOVEALL"}};
    for (const std::vector<std::string>& words : cases) {
        SCOPED_TRACE(Words(words));
        e2e::RunResult run = Run(words);
        EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
        EXPECT_EQ(run.out, Console(kVelbrinUsage));
        EXPECT_FALSE(e2e::FileExists(RecordFile()));
        EXPECT_FALSE(e2e::FileExists(e2e::HostPath("C:\\logs\\unknown.log")));
        EXPECT_TRUE(run.dialogs.empty());
    }
}

TEST_F(Maintenance, AnInventoryWhoseLogCannotBeWrittenExitsWithOne)
{
    ASSERT_FALSE(e2e::FileExists(e2e::HostPath("C:\\missing")));
    // The C:\missing folder does not exist, so the log cannot be created.
    e2e::RunResult run = Run({"SILENT", "LOG=C:\\missing\\inv.log", "LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.dialogs.empty());
    EXPECT_EQ(run.dialogs[0].caption, "Application Execution Error");

    // The console shows the listing as it would with a log that can be written.
    run = Run({"LOG=C:\\missing\\inv.log", "LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
    EXPECT_EQ(run.out, Console(kListing));
}

TEST_F(Maintenance, AnInventoryOnAFullDriveExitsWithOne)
{
    // Room for less than the first line, whatever its time stamp: the line is cut inside.
    FullDrive drive(30);
    e2e::RunResult run = Run({"SILENT", "LOG=L:\\inv.log", "LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.dialogs.empty());
    EXPECT_EQ(run.dialogs[0].caption, "Application Execution Error");
    if (drive.Mounted()) {
        std::string log = e2e::ReadFile(drive.Log());
        // The tmpfs kept exactly its 4096-byte page: the 4066 filler bytes plus the 30 that had
        // room.
        ASSERT_EQ(log.size(), 4096u);
        // No line end in the last 30 bytes shows that the written line was cut off inside.
        EXPECT_EQ(log.substr(log.size() - 30).find('\n'), std::string::npos) << log.substr(log.size() - 30);
    }
}

TEST_F(Maintenance, ListShowsEachQxFixWithItsPatchCodeFromTheWindowsInstaller)
{
    e2e::RunResult run = Run({"LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(run.out, Console(kListing));
    EXPECT_TRUE(run.dialogs.empty());

    // SILENT suppresses all console output, and the run still succeeds.
    run = Run({"SILENT", "LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess);
    EXPECT_EQ(run.out, "");
}

TEST_F(Maintenance, LogAndDebugWordsWriteTheNamedFileInLowerCase)
{
    e2e::MakeDirectories(e2e::HostPath("C:\\logs"));
    e2e::RemoveFile(e2e::HostPath("C:\\logs\\list.log"));
    // The log path is given in mixed case but written in lower case, which the Linux host path
    // tells apart. The first LIST runs without debug, and the second runs after DEBUG.
    e2e::RunResult run = Run({"LOG=C:\\Logs\\List.LOG", "SILENT", "LIST", "DEBUG", "LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> log = e2e::Lines(e2e::HostPath("C:\\logs\\list.log"), true);
    std::vector<std::string> expected = {"velbrin version: 1.0.0.0", "Build level: Level_01"};
    expected.insert(expected.end(), kListing.begin(), kListing.end());
    expected.push_back("Debug logging enabled");
    expected.push_back("Running LIST");
    expected.push_back("qxFix has been set to kvn4.22.00pf2");
    // Enough lines for the head and for the final listing, so both slices below are in range.
    ASSERT_GE(log.size(), expected.size() + kListing.size()) << e2e::ReadFile(e2e::HostPath("C:\\logs\\list.log"));
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(kListing.size()), log.end()), kListing);
    const std::string patches =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
        "87654321DCBA10FE32547698BADCFE10\\Patches";
    bool found = false;
    for (const std::string& line : log)
        found |= line == "caPatchKeyName for MsiGetPatchInfo is " + patches;
    EXPECT_TRUE(found);
}

TEST_F(Maintenance, RemoveRunsTheInstallerFromTheSystemDirectoryForOneOrAll)
{
    // The fix name is matched without regard to case; only kvn4.22.00pf3's patch code is passed to
    // msiexec.
    e2e::RunResult run = Run({"REMOVE", "KVN4.22.00PF3"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(e2e::Lines(RecordFile()), std::vector<std::string>{Recorded(kPatch2)});
    EXPECT_EQ(run.out, Console(std::vector<std::string>{
                           "Attempting to uninstall kvn4.22.00pf3",
                           "The qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 0"}));

    e2e::RemoveFile(RecordFile());
    // "all" removes both fixes in listing order, and exit code 3010 still counts as success.
    run = Run({"REMOVE", "all"}, "3010");
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(e2e::Lines(RecordFile()), (std::vector<std::string>{Recorded(kPatch1), Recorded(kPatch2)}));
    EXPECT_NE(run.out.find("The qxFix kvn4.22.00pf3 uninstall process exited with Windows Installer return code 3010"),
              std::string::npos);
}

TEST_F(Maintenance, FailedRemovalsEndWithExitCodeOne)
{
    // Exit code 1603 from the Windows Installer makes the tool exit with one.
    e2e::RunResult run = Run({"REMOVE", "kvn4.22.00pf2"}, "1603");
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure);
    EXPECT_EQ(e2e::Lines(RecordFile()), std::vector<std::string>{Recorded(kPatch1)});
    EXPECT_NE(run.out.find("Windows Installer return code 1603"), std::string::npos);

    e2e::RemoveFile(RecordFile());
    // An unknown fix starts no msiexec, and its message begins with a blank line.
    run = Run({"REMOVE", "kvn4.22.00pf9"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure);
    EXPECT_FALSE(e2e::FileExists(RecordFile()));
    EXPECT_EQ(run.out, Console("\nPatch kvn4.22.00pf9 does not appear to be installed. Unable to uninstall."));
}

// Machines of their own, one per test: each test imports its registry, and it is deleted after it.
class MaintenanceMachines : public Maintenance
{
  protected:
    // Hides Maintenance::SetUpTestSuite, so no registry is imported for the whole suite; only
    // msiexec is replaced.
    static void SetUpTestSuite() { msiexec_ = new e2e::StandInMsiexec; }
    static void TearDownTestSuite()
    {
        delete msiexec_;
        msiexec_ = nullptr;
        e2e::RemoveFile(RecordFile());
    }
    // Each test's keys are deleted from both views, so the next test starts with an empty
    // registry.
    void TearDown() override
    {
        e2e::Reg("delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32");
        e2e::Reg(std::string("delete '") + kInstallerProductKey + "' /f /reg:64");
    }

    // A qxFix of product A in the product's node, and a Windows Installer patch key of product A
    // under the system account whose display name names it.
    struct QxFix {
        // The fix's name under the product's Patches node, which also appears in the DisplayName.
        std::string name;
        // The key name under the Windows Installer's Patches key; the tests set it to packed or
        // malformed codes.
        std::string patchKeyName;
        // Copied into the record's Installed value, which the listing shows as the date.
        std::string installed;
    };
    // Writes the qxFixes into both registry views and checks that the registry took them; called
    // through TRACED.
    static void Install(const std::vector<QxFix>& fixes)
    {
        const std::string nodeKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\";
        // For example, "HKLM\SOFTWARE\..." becomes "HKEY_LOCAL_MACHINE\SOFTWARE\...".
        const std::string patchesKey =
            "HKEY_LOCAL_MACHINE" + std::string(kInstallerProductKey).substr(strlen("HKLM")) + "\\Patches\\";
        std::string node;
        std::string records;
        for (const QxFix& fix : fixes) {
            node += "[" + nodeKey + fix.name + "]\n";
            node += "\"Description\"=\"Fix " + fix.name + "\"\n";
            node += "\"Group\"=\"Critical\"\n";
            node += std::string("\"BaseProductCode\"=\"") + kProductA + "\"\n\n";
            records += "[" + patchesKey + fix.patchKeyName + "]\n";
            records += "\"DisplayName\"=\"QX Critical Fix " + fix.name + "\"\n";
            records += "\"Installed\"=\"" + fix.installed + "\"\n\n";
        }
        TRACED(e2e::ImportRegistry(node, e2e::View32));
        TRACED(e2e::ImportRegistry(records, e2e::View64));
    }

    // The six listing lines of one qxFix as Install wrote it; without a patch code, no date either.
    static void AddListing(std::vector<std::string>* lines, const QxFix& fix, const std::string& patchCode)
    {
        lines->push_back("qxFix:\t\t" + fix.name);
        lines->push_back("Description:\tFix " + fix.name);
        lines->push_back("Group:\t\tCritical");
        lines->push_back("Date Installed:\t" + (patchCode.empty() ? std::string() : fix.installed));
        lines->push_back("Package Code:\t" + patchCode);
        lines->push_back(std::string("Base Product:\t") + kProductA);
    }
};

TEST_F(MaintenanceMachines, EveryOneOfTwentyOneQxFixesIsListedAndRemoved)
{
    // Patch code n is {0000000n-4E5F-6071-8293-A4B5C6D7E8F9} in hexadecimal; its packed form has the
    // first group reversed. Names are zero-padded, so that none occurs in another's display name.
    std::vector<QxFix> fixes;
    std::vector<std::string> patchCodes;
    for (int n = 1; n <= 21; ++n) {
        char name[16], code[40], installed[16];
        // For example, n = 7 gives kvn4.22.qx007.
        snprintf(name, sizeof name, "kvn4.22.qx%03d", n);
        // For example, n = 10 gives {0000000A-4E5F-6071-8293-A4B5C6D7E8F9}.
        snprintf(code, sizeof code, "{%08X-4E5F-6071-8293-A4B5C6D7E8F9}", n);
        snprintf(installed, sizeof installed, "2006%04d", n);
        // Takes the first group of the code, without its brace; for n = 10 that is "0000000A",
        // which becomes "A0000000" in the key name.
        std::string first(code + 1, 8);
        fixes.push_back({name, std::string(first.rbegin(), first.rend()) + "F5E4170628394A5B6C7D8E9F", installed});
        patchCodes.push_back(code);
    }
    TRACED(Install(fixes));

    std::vector<std::string> listing;
    std::vector<std::string> removals;
    for (size_t i = 0; i < fixes.size(); ++i) {
        AddListing(&listing, fixes[i], patchCodes[i]);
        removals.push_back(Recorded(patchCodes[i]));
    }
    e2e::RunResult run = Run({"LIST"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(run.out, Console(listing));

    run = Run({"SILENT", "REMOVE", "ALL"});
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    // Every fix is removed, in the same order as the listing.
    EXPECT_EQ(e2e::Lines(RecordFile()), removals);
}

TEST_F(MaintenanceMachines, AQxFixWhosePatchKeyIsNoPackedGuidStartsNoInstaller)
{
    // Neither key name is a packed patch code: the first has the right length but is not
    // hexadecimal, and the second is too short.
    const std::vector<QxFix> fixes = {{"kvn4.22.00pf7", std::string(32, 'Z'), "20060129"},
                                      {"kvn4.22.00pf8", "D3C2B1A0", "20060214"}};
    TRACED(Install(fixes));
    e2e::RemoveFile(e2e::HostPath("C:\\malformed.log"));
    e2e::RunResult run =
        Run({"LOG=C:\\malformed.log", "DEBUG", "LIST", "REMOVE", "kvn4.22.00pf7", "REMOVE", "kvn4.22.00pf8"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
    EXPECT_FALSE(e2e::FileExists(RecordFile()));
    std::vector<std::string> console;
    // Without a patch code, each fix is listed with an empty date and package code.
    for (const QxFix& fix : fixes)
        AddListing(&console, fix, "");
    for (const char* name : {"kvn4.22.00pf7", "kvn4.22.00pf8"}) {
        console.push_back(std::string("Attempting to uninstall ") + name);
        console.push_back(std::string("The patch code of qxFix ") + name + " was not found. Unable to uninstall.");
    }
    EXPECT_EQ(run.out, Console(console));

    // The debug log names each key passed over.
    std::vector<std::string> log = e2e::Lines(e2e::HostPath("C:\\malformed.log"), true);
    // The debug lines name the key without the "HKLM\" prefix.
    const std::string patches = std::string(kInstallerProductKey).substr(strlen("HKLM\\")) + "\\Patches\\";
    for (const QxFix& fix : fixes) {
        const std::string line = "GetMsiPatchInfo passes over the patch key " + patches + fix.patchKeyName +
                                 ": its name is not a packed patch code";
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    }
}

TEST_F(MaintenanceMachines, AProductCodeWithSwitchesInItStartsNoInstaller)
{
    // Packed, this text is product A's key, so the Windows Installer's record of the patch is found
    // for it; as it stands it would give msiexec a package of its own to install.
    const std::string code = std::string(kProductA) + " /i \\\\x\\y";
    // The .reg text doubles each backslash, so the stored value ends in " /i \\x\y", which is the
    // same text as code.
    TRACED(e2e::ImportRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                               "\"Description\"=\"Fix kvn4.22.00pf2\"\n\"Group\"=\"Critical\"\n"
                               "\"BaseProductCode\"=\"" +
                                   std::string(kProductA) + " /i \\\\\\\\x\\\\y\"\n",
                               e2e::View32));
    TRACED(e2e::ImportRegistry("[HKEY_LOCAL_MACHINE" + std::string(kInstallerProductKey).substr(strlen("HKLM")) +
                                   "\\Patches\\D3C2B1A0F5E4170628394A5B6C7D8E9F]\n"
                                   "\"DisplayName\"=\"QX Critical Fix kvn4.22.00pf2\"\n\"Installed\"=\"20060129\"\n",
                               e2e::View64));
    e2e::RemoveFile(e2e::HostPath("C:\\switches.log"));
    e2e::RunResult run = Run({"LOG=C:\\switches.log", "DEBUG", "LIST", "REMOVE", "kvn4.22.00pf2"});
    EXPECT_EQ(run.exitCode, kVelbrinExitFailure) << run.err;
    EXPECT_FALSE(e2e::FileExists(RecordFile()));
    // A base product that is not a braced GUID is left empty, and so are the date and package code
    // that depend on it.
    EXPECT_EQ(run.out,
              Console(std::vector<std::string>{
                  "qxFix:\t\tkvn4.22.00pf2", "Description:\tFix kvn4.22.00pf2", "Group:\t\tCritical",
                  "Date Installed:\t", "Package Code:\t", "Base Product:\t", "Attempting to uninstall kvn4.22.00pf2",
                  "The patch code of qxFix kvn4.22.00pf2 was not found. Unable to uninstall."}));
    std::vector<std::string> log = e2e::Lines(e2e::HostPath("C:\\switches.log"), true);
    const std::string line = "BaseProductCode of qxFix kvn4.22.00pf2 is not a braced GUID and is left empty: " + code;
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

TEST_F(Maintenance, ProgramIsA32BitConsoleExecutableRunAsInvokerWithItsVersion)
{
    std::string description;
    ASSERT_EQ(e2e::Wine("file " + e2e::DistProgram("velbrin.exe"), &description), 0);
    EXPECT_NE(description.find("PE32 executable (console) Intel 80386"), std::string::npos) << description;
    std::string image = e2e::ReadFile(e2e::DistProgram("velbrin.exe"));
    // Puts a zero byte after each character, which is the UTF-16LE form of ASCII text as version
    // resources store it.
    auto wide = [](const std::string& text) {
        std::string out;
        for (char c : text)
            out += std::string(1, c) + '\0';
        return out;
    };
    EXPECT_NE(image.find(wide("Zentrik Korvane qxFix Maintenance Utility")), std::string::npos);
    EXPECT_NE(image.find(wide("1.0.0.0")), std::string::npos);
    // The manifest asks to run at the caller's level.
    EXPECT_NE(image.find("level=\"asInvoker\""), std::string::npos);
}

} // namespace
