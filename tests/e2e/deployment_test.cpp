// The README's section for administrators who deploy the patch to many machines, held to what the
// programs do: its example commands are read out of the section and run under Wine, on a Korvane
// Server set up as a deployment job meets it (the product's registry values, its two services as
// test services, an unpacked package folder of stand-in programs, a stand-in msiexec for the
// removal), and the exit codes, logs and dialogs are the ones the section promises. Its example of
// an inventory file is held to the file that the inventory command writes.
#include <gtest/gtest.h>
#include <regex.h>
#include <string.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "maintenance/velbrin_main.h"
#include "platform/os.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"

namespace
{

const char kSectionTitle[] = "## Deploying the patch to many machines";

// The section's commands, in the order it gives them.
const char kTargetVersion[] = "reg query \"HKLM\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion\" /v Version /reg:32";
const char kTargetRole[] = "reg query \"HKLM\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion\" /reg:32";
const char kSilent[] = "tarsenel.exe silent";
const char kSilentNoReboot[] = "tarsenel.exe silent noreboot";
const char kSilentMsiLog[] = "tarsenel.exe silent noreboot log=C:\\Windows\\Temp\\kvn4.22.00pf2-msi.log";
const char kDetect[] = "reg query \"HKLM\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2\" /v qxFix "
                       "/reg:32";
const char kStartServer[] = "sc start QRBSERVER";
const char kRemove[] = "velbrin.exe SILENT LOG=C:\\Windows\\Temp\\qxfix-remove.log REMOVE kvn4.22.00pf2";
const char kInventory[] = "velbrin.exe SILENT LOG=C:\\Windows\\Temp\\qxfix-inventory.log LIST";

const char kPackage[] = "C:\\kvn4.22.00pf2"; // the unpacked package folder
const char kRecord[] = "C:\\deployment-children.txt";
const char kInstallerLog[] = "C:\\windows\\tarsenel_4.22.00pf2.log";
const char kInventoryLog[] = "C:\\windows\\temp\\qxfix-inventory.log"; // the paths as velbrin lowers them
const char kRemoveLog[] = "C:\\windows\\temp\\qxfix-remove.log";
const char kCaption[] = "kvn4.22.00pf2 QX Critical Fix (qxFix)";

std::string ReadmeSection()
{
    std::string readme = e2e::ReadFile(std::string(SOURCE_DIR) + "/README.md");
    size_t begin = readme.find(std::string("\n") + kSectionTitle + "\n");
    if (begin == std::string::npos) return "";
    size_t end = readme.find("\n## ", begin + 1);
    return readme.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The lines of the section's code blocks: of the plain ones (commands), or of those marked "text"
// (examples of what a command writes).
enum BlockKind { Commands, Examples };
std::vector<std::string> SectionBlocks(BlockKind kind)
{
    std::vector<std::string> lines;
    std::istringstream section(ReadmeSection());
    bool inBlock = false;
    BlockKind current = Commands;
    for (std::string line; std::getline(section, line);) {
        if (line.compare(0, 3, "```") == 0) {
            if (!inBlock) current = line == "```" ? Commands : Examples;
            inBlock = !inBlock;
        } else if (inBlock && current == kind && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The words of a command line as the Windows start-up code splits these: blanks separate words,
// double quotes group them and are dropped.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Runs one of the section's commands: the programs from dist/, reg and sc as Wine's own. A stand-in
// msiexec ends with msiexecExitCode.
e2e::RunResult RunCommand(const std::string& line, const std::string& currentDirectory = "",
                          const std::string& msiexecExitCode = "0")
{
    std::vector<std::string> words = Words(line);
    std::string program = words.at(0) == "reg" || words.at(0) == "sc" ? words.at(0) : e2e::DistProgram(words.at(0));
    words.erase(words.begin());
    return e2e::Run(program, words, currentDirectory,
                    {{"STANDIN_RECORD", kRecord}, {"STANDIN_EXIT_MSIEXEC", msiexecExitCode}});
}

TEST(DeploymentSection, ItsCommandsAreTheOnesRunHere)
{
    EXPECT_EQ(SectionBlocks(Commands),
              (std::vector<std::string>{kTargetVersion, kTargetRole, kDetect, kSilent, kSilentNoReboot, kSilentMsiLog,
                                        kStartServer, kRemove, kInventory}));
}

class Deployment : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        support_ = TRACED(std::make_unique<e2e::TestService>("QRBIPC", std::map<std::string, int>{}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        for (const char* program : {"kvn4.22.00pf2Server.exe", "kvn4.22.00pf2Agent.exe", "QF51730b.exe"})
            e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\" + program));
    }
    static void TearDownTestSuite()
    {
        TRACED(server_.reset());
        TRACED(support_.reset());
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(kInventoryLog));
        e2e::RemoveFile(e2e::HostPath(kRemoveLog));
    }
    // No product, no record of the children and no installer's log, and both services running: before
    // each test, and from a test before each further case, where it is called through TRACED.
    void SetUp() override
    {
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(kInstallerLog));
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }

    static void RemoveProduct()
    {
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32");
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Lumeris' /f /reg:32");
        e2e::Wine(std::string("wine reg delete '") + kInstallerProducts + "' /f /reg:64");
    }
    // A Korvane Server or Agent of the given version (none: no "Version" value), without the patch;
    // checks that the registry took it. Called through TRACED.
    static void InstallProduct(const char* role, const char* version = "4.22")
    {
        std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion]\n"
                           "\"Root\"=\"C:\\\\Korvane\"\n";
        if (version) text += std::string("\"Version\"=\"") + version + "\"\n";
        text +=
            "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion]\n\"" + std::string(role) + "\"=\"1\"\n";
        TRACED(e2e::ImportRegistry(text, e2e::View32));
        e2e::MakeDirectories(e2e::HostPath("C:\\Korvane"));
    }
    // What the patch's setup program leaves behind; checks that the registry took it. Called through
    // TRACED.
    static void RecordPatch()
    {
        const char text[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                            "\"qxFix\"=\"1\"\n";
        TRACED(e2e::ImportRegistry(text, e2e::View32));
    }
    static std::vector<std::string> Children() { return e2e::Lines(e2e::HostPath(kRecord)); }

    static const char kInstallerProducts[];
    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
};

const char Deployment::kInstallerProducts[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
    "87654321DCBA10FE32547698BADCFE10";
std::unique_ptr<e2e::TestService> Deployment::support_;
std::unique_ptr<e2e::TestService> Deployment::server_;

TEST_F(Deployment, TargetingCommandsShowTheVersionAndTheRoleAndFailWithoutThem)
{
    const struct {
        const char* label;
        const char* role;    // nullptr: no product at all
        const char* version; // nullptr: no "Version" value
        const char* versionLine;
        const char* roleLine;
    } cases[] = {
        {"a Server of 4.22", "Server", "4.22", "    Version    REG_SZ    4.22", "    Server    REG_SZ    1"},
        {"an Agent of 4.21", "Agent", "4.21", "    Version    REG_SZ    4.21", "    Agent    REG_SZ    1"},
        {"an Agent without a version", "Agent", nullptr, nullptr, "    Agent    REG_SZ    1"},
        {"no Korvane", nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveProduct();
        if (c.role) TRACED(InstallProduct(c.role, c.version));
        e2e::RunResult version = RunCommand(kTargetVersion);
        e2e::RunResult role = RunCommand(kTargetRole);
        EXPECT_EQ(version.exitCode, c.versionLine ? 0 : 1);
        EXPECT_EQ(role.exitCode, c.roleLine ? 0 : 1);
        if (c.versionLine)
            EXPECT_NE(version.out.find(std::string(c.versionLine) + "\r\n"), std::string::npos) << version.out;
        if (c.roleLine) EXPECT_NE(role.out.find(std::string(c.roleLine) + "\r\n"), std::string::npos) << role.out;
    }
}

TEST_F(Deployment, SilentCommandsInstallOnAServerAndTheDetectionCommandThenFindsThePatch)
{
    const struct {
        const char* command;
        const char* msiLog; // the Windows Installer log, as the setup program gets it
    } cases[] = {
        {kSilent, "C:\\windows\\kvn4.22.00pf2.log"},
        {kSilentNoReboot, "C:\\windows\\kvn4.22.00pf2.log"},
        {kSilentMsiLog, "c:\\windows\\temp\\kvn4.22.00pf2-msi.log"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (!first) TRACED(SetUp());
        first = false;
        TRACED(InstallProduct("Server"));
        EXPECT_EQ(RunCommand(kDetect).exitCode, 1);

        e2e::RunResult run = RunCommand(c.command, kPackage);
        EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
        EXPECT_TRUE(run.dialogs.empty()) << run.err;
        EXPECT_EQ(run.out, "");
        std::vector<std::string> log = e2e::Lines(e2e::HostPath(kInstallerLog), true);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "Silent install");
        EXPECT_EQ(log.back(), "Exiting");
        std::vector<std::string> children = Children();
        ASSERT_EQ(children.size(), 2u); // the extra fix, then the setup
        const std::string& setup = children[1];
        EXPECT_EQ(setup.compare(0, 24, "kvn4.22.00pf2Server.exe|"), 0) << setup;
        EXPECT_NE(setup.find("/qn REBOOT=ReallySuppress /L+ "), std::string::npos) << setup;
        EXPECT_NE(setup.find(c.msiLog), std::string::npos) << setup;
        // The support service runs again; the server service waits for the server's restart.
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        EXPECT_EQ(server_->State(), OS_SERVICE_STOPPED);

        TRACED(RecordPatch());
        EXPECT_EQ(RunCommand(kDetect).exitCode, 0);

        // The administrator's step after a success on a server.
        EXPECT_EQ(RunCommand(kStartServer).exitCode, 0);
        EXPECT_TRUE(server_->WaitFor(4, 15000));
    }
}

// Each case runs on an agent (one service to stop, no extra fix), so that the fault is the only source
// of dialogs.
TEST_F(Deployment, DialogsThatASilentRunStillShows)
{
    enum Fault { NoVersion, NotInPackageFolder, LogIsADirectory };
    const struct {
        const char* label;
        Fault fault;
        int exitCode;
        const char* caption;
        const char* text; // the start of each dialog's text
    } cases[] = {
        {"a machine without Korvane 4.22", NoVersion, kInstallFailed, kCaption,
         "ERROR: The upgrade patch cannot be installed because Korvane 4.22 is missing."},
        {"the job's current directory is not the package folder", NotInPackageFolder, kInstallFailed,
         "Failed to create process", "Failed to create process for \"C:\\"},
        {"the installer's log cannot be opened", LogIsADirectory, kInstallSucceeded, "Application Execution Error",
         "The tarsenel application has encountered a problem opening the log file tarsenel_4.22.00pf2.log."},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!first) TRACED(SetUp());
        first = false;
        TRACED(InstallProduct("Agent", c.fault == NoVersion ? nullptr : "4.22"));
        if (c.fault == LogIsADirectory) e2e::MakeDirectories(e2e::HostPath(kInstallerLog));

        e2e::RunResult run = RunCommand(kSilent, c.fault == NotInPackageFolder ? "C:\\" : kPackage);
        if (c.fault == LogIsADirectory) e2e::Wine("rmdir '" + e2e::HostPath(kInstallerLog) + "'");
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_FALSE(run.dialogs.empty());
        for (const e2e::Dialog& dialog : run.dialogs) {
            EXPECT_EQ(dialog.caption, c.caption);
            EXPECT_EQ(dialog.text.compare(0, strlen(c.text), c.text), 0) << dialog.text;
        }
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
        if (c.fault == NoVersion) EXPECT_TRUE(Children().empty()); // refused before anything changed
        if (c.fault == LogIsADirectory) {
            // The run went on to its end, with one dialog for each line that the same run writes
            // once the log can be opened.
            EXPECT_EQ(Children().size(), 1u);
            TRACED(SetUp());
            TRACED(InstallProduct("Agent"));
            EXPECT_EQ(RunCommand(kSilent, kPackage).exitCode, kInstallSucceeded);
            EXPECT_EQ(run.dialogs.size(), e2e::Lines(e2e::HostPath(kInstallerLog)).size());
        }
    }
}

// What the patch's setup program leaves for the maintenance tool: the qxFix keys (32-bit view) and
// the Windows Installer's records of the patches (64-bit view).
const char kPatchNode[] = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                          "\"qxFix\"=\"1\"\n"
                          "\"Description\"=\"QX Critical Fix for Korvane 4.22\"\n"
                          "\"Group\"=\"Critical\"\n"
                          "\"BaseProductCode\"=\"{12345678-ABCD-EF01-2345-6789ABCDEF01}\"\n\n"
                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf3]\n"
                          "\"BaseProductCode\"=\"{12345678-ABCD-EF01-2345-6789ABCDEF01}\"\n";

std::string PatchRecords(const char* products)
{
    return std::string("[") + products +
           "\\Patches\\D3C2B1A0F5E4170628394A5B6C7D8E9F]\n"
           "\"DisplayName\"=\"QX Critical Fix kvn4.22.00pf2\"\n\"Installed\"=\"20240514\"\n\n[" +
           products +
           "\\Patches\\4C3D2E1F6A5B887996051423BADCFE01]\n"
           "\"DisplayName\"=\"QX Critical Fix kvn4.22.00pf3\"\n\"Installed\"=\"20240612\"\n";
}

TEST_F(Deployment, RemovalCommandRunsTheWindowsInstallerWithoutARestartAndLeavesTheRegistryAlone)
{
    e2e::StandInMsiexec msiexec;
    TRACED(InstallProduct("Server"));
    TRACED(e2e::ImportRegistry(kPatchNode, e2e::View32));
    TRACED(e2e::ImportRegistry(PatchRecords(kInstallerProducts), e2e::View64));
    const struct {
        const char* msiexecExitCode;
        int exitCode;
    } cases[] = {{"0", kVelbrinExitSuccess},
                 {"3010", kVelbrinExitSuccess},
                 {"1641", kVelbrinExitSuccess},
                 {"1603", kVelbrinExitFailure},
                 {"1618", kVelbrinExitFailure}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("msiexec exit code ") + c.msiexecExitCode);
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(kRemoveLog));
        e2e::RunResult run = RunCommand(kRemove, "", c.msiexecExitCode);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_EQ(Children(), std::vector<std::string>{
                                  "msiexec.exe|\"C:\\windows\\system32\\msiexec.exe\" /package "
                                  "{12345678-ABCD-EF01-2345-6789ABCDEF01} /uninstall "
                                  "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} /passive /norestart|C:\\windows\\system32"});
        EXPECT_EQ(e2e::Lines(e2e::HostPath(kRemoveLog), true),
                  (std::vector<std::string>{"velbrin version: 1.0.0.0", "Build level: Level_01",
                                            "Attempting to uninstall kvn4.22.00pf2",
                                            std::string("The qxFix kvn4.22.00pf2 uninstall process exited with Windows "
                                                        "Installer return code ") +
                                                c.msiexecExitCode}));
        // The detection value goes only with the patch's own uninstall, which the stand-in does not run.
        EXPECT_EQ(RunCommand(kDetect).exitCode, 0);
    }
    e2e::RemoveFile(e2e::HostPath(kRemoveLog));
}

// A log line's time stamp, as the README gives its format: "%d/%d/%d %d:%d:%-2d - ".
bool HasTimeStamp(const std::string& line)
{
    regex_t stamp;
    regcomp(&stamp, "^[0-9]{4}/[0-9]{1,2}/[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}:([0-9] |[0-9]{2}) - ",
            REG_EXTENDED | REG_NOSUB);
    bool matches = regexec(&stamp, line.c_str(), 0, nullptr, 0) == 0;
    regfree(&stamp);
    return matches;
}

// The README's example of an inventory file, with each <TAB> a tab again.
std::vector<std::string> InventoryExample()
{
    std::vector<std::string> lines = SectionBlocks(Examples);
    for (std::string& line : lines) {
        for (size_t at; (at = line.find("<TAB>")) != std::string::npos;)
            line.replace(at, 5, "\t");
    }
    return lines;
}

TEST_F(Deployment, InventoryGoesToTheLogOnlyEachRunAppendsItsOwnListingAsTheExampleShows)
{
    e2e::RemoveFile(e2e::HostPath(kInventoryLog));
    e2e::RunResult run = RunCommand(kInventory);
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(run.out, "");

    TRACED(e2e::ImportRegistry(kPatchNode, e2e::View32));
    TRACED(e2e::ImportRegistry(PatchRecords(kInstallerProducts), e2e::View64));
    run = RunCommand(kInventory);
    EXPECT_EQ(run.exitCode, kVelbrinExitSuccess) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.dialogs.empty());

    const std::vector<std::string> lastRun = {
        "velbrin version: 1.0.0.0",
        "Build level: Level_01",
        "qxFix:\t\tkvn4.22.00pf2",
        "Description:\tQX Critical Fix for Korvane 4.22",
        "Group:\t\tCritical",
        "Date Installed:\t20240514",
        "Package Code:\t{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
        "Base Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}",
        "qxFix:\t\tkvn4.22.00pf3",
        "Description:\t",
        "Group:\t\t",
        "Date Installed:\t20240612",
        "Package Code:\t{F1E2D3C4-B5A6-9788-6950-4132ABCDEF10}",
        "Base Product:\t{12345678-ABCD-EF01-2345-6789ABCDEF01}",
    };
    std::vector<std::string> expected = {"velbrin version: 1.0.0.0", "Build level: Level_01",
                                         "The velbrin utility did not find any qxFixes installed"};
    expected.insert(expected.end(), lastRun.begin(), lastRun.end());
    EXPECT_EQ(e2e::Lines(e2e::HostPath(kInventoryLog), true), expected);

    // Every line has the time stamp and ends in CR LF; the last run is what follows the last
    // "velbrin version:" line.
    std::string file = e2e::ReadFile(e2e::HostPath(kInventoryLog));
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = file.find('\n', begin)) != std::string::npos; begin = end + 1) {
        EXPECT_TRUE(end > begin && file[end - 1] == '\r') << "line " << lines.size() + 1;
        lines.push_back(file.substr(begin, end - begin - 1));
    }
    EXPECT_EQ(begin, file.size()) << "the file ends inside a line";
    size_t lastStart = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(HasTimeStamp(lines[i])) << lines[i];
        if (lines[i].find(" - velbrin version: ") != std::string::npos) lastStart = i;
    }
    std::vector<std::string> found;
    for (size_t i = lastStart; i < lines.size(); ++i)
        found.push_back(lines[i].substr(lines[i].find(" - ") + 3));
    EXPECT_EQ(found, lastRun);

    // The README's example: its lines in the same form, and the start of the same run.
    std::vector<std::string> example = InventoryExample();
    ASSERT_FALSE(example.empty());
    ASSERT_LE(example.size(), lastRun.size());
    for (size_t i = 0; i < example.size(); ++i) {
        SCOPED_TRACE(example[i]);
        EXPECT_TRUE(HasTimeStamp(example[i]));
        EXPECT_EQ(example[i].substr(example[i].find(" - ") + 3), lastRun[i]);
    }
}

} // namespace
