// The README's section for administrators who deploy the patch to many machines, held to what the
// programs do: its example commands are read out of the section and run under Wine, on a Korvane
// Server set up as a deployment job meets it (the product's registry values, its two services as
// test services, an unpacked package folder of stand-in programs, a stand-in msiexec for the
// removal), and the exit codes, logs and dialogs are the ones the section promises. Its Ansible play
// is read for what it runs and what it reads, and those are run and read here (Ansible itself cannot
// reach a Wine machine). Its example of an inventory file is held to the file that the inventory
// command writes.
#include <gtest/gtest.h>
#include <regex.h>
#include <string.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/windows_installer.h"
#include "installer/exit_codes.h"
#include "maintenance/velbrin_main.h"
#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/lines.h"

namespace
{

const char kSectionTitle[] = "## Deploying the patch to many machines";

// The section's commands, in the order it gives them.
const char kTargetVersion[] = "reg query \"HKLM\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion\" /v Version /reg:32";
const char kTargetServer[] = "reg query \"HKLM\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion\" /v Server /reg:32";
const char kTargetAgent[] = "reg query \"HKLM\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion\" /v Agent /reg:32";
const char kDetect[] = "reg query \"HKLM\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2\" /v qxFix "
                       "/reg:32";
const char kSilent[] = "tarsenel.exe silent";
const char kSilentNoReboot[] = "tarsenel.exe silent noreboot";
const char kSilentMsiLog[] = "tarsenel.exe silent noreboot log=C:\\Windows\\kvn4.22.00pf2-msi.log";
const char kFleet[] = "tarsenel.exe silent msiexitcodes";
const char kServerJob[] = "cmd /c \"tarsenel.exe silent msiexitcodes && sc start QRBSERVER\"";
const char kStartServer[] = "sc start QRBSERVER";
const char kUninstall[] = "velbrin.exe SILENT REMOVE kvn4.22.00pf2";
const char kRemove[] = "velbrin.exe SILENT LOG=C:\\Windows\\qxfix-remove.log REMOVE kvn4.22.00pf2";
const char kInventory[] = "velbrin.exe SILENT LOG=C:\\Windows\\qxfix-inventory.log LIST";

const char kPackage[] = "C:\\kvn4.22.00pf2"; // the unpacked package folder
const char kRecord[] = "C:\\deployment-children.txt";
const char kInventoryLog[] = "C:\\windows\\qxfix-inventory.log"; // the paths as velbrin lowers them
const char kRemoveLog[] = "C:\\windows\\qxfix-remove.log";

std::string ReadmeSection()
{
    std::string readme = e2e::ReadFile(std::string(SOURCE_DIR) + "/README.md");
    size_t begin = readme.find(std::string("\n") + kSectionTitle + "\n");
    if (begin == std::string::npos) return "";
    size_t end = readme.find("\n## ", begin + 1);
    return readme.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The lines of the section's code blocks whose opening fence names the language given: "" for the
// plain ones (commands), "text" for examples of what a command writes, "yaml" for the Ansible play.
std::vector<std::string> SectionBlocks(const std::string& language)
{
    std::vector<std::string> lines;
    std::istringstream section(ReadmeSection());
    bool inBlock = false;
    std::string current;
    for (std::string line; std::getline(section, line);) {
        if (line.compare(0, 3, "```") == 0) {
            if (!inBlock) current = line.substr(3);
            inBlock = !inBlock;
        } else if (inBlock && current == language && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The commands that the section's text names in passing, as inline code outside the blocks.
std::vector<std::string> InlineCommands()
{
    const char* const programs[] = {"tarsenel.exe ", "velbrin.exe ", "reg ", "sc ", "cmd "};
    std::vector<std::string> commands;
    std::istringstream section(ReadmeSection());
    bool inBlock = false;
    for (std::string line; std::getline(section, line);) {
        if (line.compare(0, 3, "```") == 0) inBlock = !inBlock;
        if (inBlock) continue;
        for (size_t open = line.find('`'); open != std::string::npos;) {
            size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            std::string code = line.substr(open + 1, close - open - 1);
            for (const char* program : programs)
                if (code.compare(0, strlen(program), program) == 0) commands.push_back(code);
            open = line.find('`', close + 1);
        }
    }
    return commands;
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

// Runs one of the section's commands: the programs from dist/, reg and sc as Wine's own. The
// stand-ins record what they were started with, and end with the codes that the environment gives
// them (STANDIN_EXIT_<name before its first dot>: KVN4 for the setup programs, QF51730B, MSIEXEC).
e2e::RunResult RunCommand(const std::string& line, const std::string& currentDirectory = "",
                          std::map<std::string, std::string> environment = {})
{
    std::vector<std::string> words = Words(line);
    std::string program = words.at(0) == "reg" || words.at(0) == "sc" ? words.at(0) : e2e::DistProgram(words.at(0));
    words.erase(words.begin());
    environment["STANDIN_RECORD"] = kRecord;
    return e2e::Run(program, words, currentDirectory, environment);
}

// The servers' job line, cmd /c "<installer> && <start of the server service>": its two commands.
// Windows' cmd runs the second only when the first ended with 0, and ends with the code of the last
// command it ran. Wine 8.0's cmd runs the second whatever the first ended with (tried: a program ending
// with 3010, then "&& echo ran"), so the tests run the two one after the other, as Windows' cmd does.
std::vector<std::string> ServerJobCommands()
{
    std::vector<std::string> words = Words(kServerJob);
    if (words.size() != 3 || words[0] != "cmd" || words[1] != "/c") return {};
    size_t and_ = words[2].find(" && ");
    if (and_ == std::string::npos) return {};
    return {words[2].substr(0, and_), words[2].substr(and_ + 4)};
}

// A task of the section's Ansible play: its module, the parameters given to it, and its own keys
// (register, when).
struct AnsibleTask {
    std::string module;
    std::map<std::string, std::string> parameters;
    std::map<std::string, std::string> keys;
};

std::vector<AnsibleTask> AnsiblePlay()
{
    std::vector<AnsibleTask> tasks;
    for (const std::string& line : SectionBlocks("yaml")) {
        size_t indent = line.find_first_not_of(' ');
        size_t colon = line.find(':', indent);
        if (indent == std::string::npos || colon == std::string::npos) continue;
        std::string key = line.substr(indent, colon - indent);
        std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        if (line.compare(0, 2, "- ") == 0) {
            tasks.push_back({});
            key = key.substr(2);
        }
        if (tasks.empty()) continue;
        if (indent <= 2 && key.compare(0, 16, "ansible.windows.") == 0)
            tasks.back().module = key.substr(16);
        else if (indent <= 2)
            tasks.back().keys[key] = value;
        else
            tasks.back().parameters[key] = value;
    }
    return tasks;
}

// The first task of the play with that module (and that value of a parameter); an empty one when there
// is none.
AnsibleTask FindTask(const std::string& module, const std::string& parameter = "", const std::string& value = "")
{
    for (const AnsibleTask& task : AnsiblePlay())
        if (task.module == module &&
            (parameter.empty() || (task.parameters.count(parameter) && task.parameters.at(parameter) == value)))
            return task;
    return {};
}

std::string Parameter(const AnsibleTask& task, const std::string& name)
{
    return task.parameters.count(name) ? task.parameters.at(name) : "";
}

std::vector<int> ExpectedReturnCodes(const AnsibleTask& task)
{
    std::vector<int> codes;
    std::istringstream list(Parameter(task, "expected_return_code"));
    list.ignore(1, '[');
    for (int code; list >> code; list.ignore(1, ','))
        codes.push_back(code);
    return codes;
}

TEST(DeploymentSection, ItsCommandsAreTheOnesRunHere)
{
    const std::vector<std::string> commands = {kTargetVersion,  kTargetServer, kTargetAgent, kDetect,    kSilent,
                                               kSilentNoReboot, kSilentMsiLog, kFleet,       kServerJob, kStartServer,
                                               kUninstall,      kRemove,       kInventory};
    EXPECT_EQ(SectionBlocks(""), commands);
    // A command named in the text is one of those, word for word.
    std::vector<std::string> inline_ = InlineCommands();
    EXPECT_FALSE(inline_.empty());
    for (const std::string& command : inline_)
        EXPECT_TRUE(Holds(commands, command)) << command;
}

// Both jobs, the Ansible play's and the servers' command line, run the command for deployment systems
// from the package folder; the play installs only where the detection value is missing, restarts after
// 3010, and starts the server service that a success leaves stopped.
TEST(DeploymentSection, ItsJobsRunTheFleetCommandFromThePackageFolder)
{
    EXPECT_EQ(ServerJobCommands(), (std::vector<std::string>{kFleet, kStartServer}));

    AnsibleTask detection = FindTask("win_reg_stat", "name", "qxFix");
    AnsibleTask install = FindTask("win_package");
    EXPECT_EQ(Parameter(install, "chdir"), kPackage);
    EXPECT_EQ(Parameter(install, "path"), std::string(kPackage) + "\\tarsenel.exe");
    EXPECT_EQ("tarsenel.exe " + Parameter(install, "arguments"), kFleet);
    EXPECT_EQ(ExpectedReturnCodes(install), (std::vector<int>{0, 3010}));
    ASSERT_TRUE(detection.keys.count("register") && install.keys.count("register"));
    EXPECT_EQ(install.keys["when"], "not " + detection.keys["register"] + ".exists");
    EXPECT_EQ(FindTask("win_reboot").keys["when"], install.keys["register"] + ".reboot_required | default(false)");
    AnsibleTask service = FindTask("win_service");
    EXPECT_EQ(Parameter(service, "name"), "QRBSERVER");
    EXPECT_EQ(Parameter(service, "state"), "started");
    EXPECT_EQ(service.keys["when"], FindTask("win_reg_stat", "name", "Server").keys["register"] + ".exists and " +
                                        install.keys["register"] + " is changed");
}

struct JobCase;

class Deployment : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        support_ = TRACED(std::make_unique<e2e::TestService>("QRBIPC", std::map<std::string, int>{}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        for (const char* program : kPackagePrograms)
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
    // No product, no record of the children and no installer's log, the whole package, and both
    // services running: before each test, and from a test before each further case, where it is called
    // through TRACED.
    void SetUp() override
    {
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
        for (const char* program : kPackagePrograms) {
            std::string path = e2e::HostPath(std::string(kPackage) + "\\" + program);
            if (!e2e::FileExists(path)) e2e::CopyFile(e2e::TestProgram("standin.exe"), path);
        }
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }

    static void RemoveProduct()
    {
        e2e::DeleteRegistryKeys({"HKLM\\SOFTWARE\\Zentrik", "HKLM\\SOFTWARE\\Lumeris"}, e2e::View32);
        e2e::DeleteRegistryKeys({kInstallerProducts}, e2e::View64);
    }
    // A Korvane Server or Agent of the given version (none: no "Version" value), without the patch;
    // role "" leaves the role's key with neither value. Checks that the registry took it. Called
    // through TRACED.
    static void InstallProduct(const std::string& role, const char* version = "4.22")
    {
        std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion]\n"
                           "\"Root\"=\"C:\\\\Korvane\"\n";
        if (version) text += std::string("\"Version\"=\"") + version + "\"\n";
        text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion]\n\"" +
                (role.empty() ? std::string("InstallDate") : role) + "\"=\"1\"\n";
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
    // The file names of the programs that the stand-ins recorded, in the order they started.
    static std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        for (const std::string& line : e2e::Lines(e2e::HostPath(kRecord)))
            names.push_back(line.substr(0, line.find('|')));
        return names;
    }
    void RunJob(const JobCase& c);

    static const char* const kPackagePrograms[3];
    static const char kInstallerProducts[];
    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
};

const char* const Deployment::kPackagePrograms[3] = {"kvn4.22.00pf2Server.exe", "kvn4.22.00pf2Agent.exe",
                                                     "QF51730b.exe"};
const char Deployment::kInstallerProducts[] =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
    "87654321DCBA10FE32547698BADCFE10";
std::unique_ptr<e2e::TestService> Deployment::support_;
std::unique_ptr<e2e::TestService> Deployment::server_;

TEST_F(Deployment, TargetingCommandsTellTheVersionAndTheRoleByTheirExitCodes)
{
    const struct {
        const char* label;
        const char* role;    // nullptr: no product at all; "": the role's key with neither value
        const char* version; // nullptr: no "Version" value
        const char* versionLine;
    } cases[] = {
        {"a Server of 4.22", "Server", "4.22", "    Version    REG_SZ    4.22"},
        {"an Agent of 4.21", "Agent", "4.21", "    Version    REG_SZ    4.21"},
        {"an Agent without a version", "Agent", nullptr, nullptr},
        {"the role's key with neither value", "", "4.22", "    Version    REG_SZ    4.22"},
        {"no Korvane", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveProduct();
        if (c.role) TRACED(InstallProduct(c.role, c.version));
        e2e::RunResult version = RunCommand(kTargetVersion);
        EXPECT_EQ(version.exitCode, c.versionLine ? 0 : 1);
        if (c.versionLine)
            EXPECT_NE(version.out.find(std::string(c.versionLine) + "\r\n"), std::string::npos) << version.out;
        for (const char* role : {"Server", "Agent"}) {
            SCOPED_TRACE(role);
            bool hasRole = c.role && strcmp(c.role, role) == 0;
            e2e::RunResult run = RunCommand(strcmp(role, "Server") == 0 ? kTargetServer : kTargetAgent);
            EXPECT_EQ(run.exitCode, hasRole ? 0 : 1);
            if (hasRole)
                EXPECT_NE(run.out.find(std::string("    ") + role + "    REG_SZ    1\r\n"), std::string::npos)
                    << run.out;
        }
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
        {kSilentMsiLog, "c:\\windows\\kvn4.22.00pf2-msi.log"},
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
        std::vector<std::string> log = e2e::InstallerLogMessages();
        ASSERT_GE(log.size(), 2u);
        std::string words = std::string(c.command).substr(strlen("tarsenel.exe "));
        EXPECT_EQ(log[0], "tarsenel 1.0.0.0 started with the words: " + words);
        EXPECT_EQ(log[1], "Silent install");
        EXPECT_EQ(log.back(), "Exiting with code 0");
        std::vector<std::string> children = e2e::Lines(e2e::HostPath(kRecord));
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
        EXPECT_TRUE(server_->WaitFor(OS_SERVICE_RUNNING, 15000));
    }
}

// Whether the registry value that a win_reg_stat task of the play reads exists. Ansible's PowerShell
// is a 64-bit program, so the key is read as the task names it, in the 64-bit view.
bool RegStatFinds(const AnsibleTask& task)
{
    std::string path = Parameter(task, "path");
    if (path.compare(0, 5, "HKLM:") == 0) path = "HKLM" + path.substr(5);
    return !path.empty() && e2e::Reg("query '" + path + "' /v " + Parameter(task, "name") + " /reg:64") == 0;
}

// One path of a job on a Korvane Server (the machine type is always "0000" under Wine, so the -1 path
// is never among them).
enum JobFault { kNoFault, kPatched, kNeither, kNoExtraFix, kLogIsADirectory };
const int kSameCode = INT_MIN; // the default convention gives the same code: not run
struct JobCase {
    const char* label;
    JobFault fault;
    const char* setupExit; // the setup stand-in's exit code
    int exitCode;          // with msiexitcodes
    int defaultExitCode;   // without
    bool ansibleAccepts;
    const char* line; // in the log; nullptr: no log at all
    bool lineInReadme;
    const char* dialogCaption; // nullptr: none
    std::vector<std::string> started;
};

// Runs the command for deployment systems on the path given, and the default one where its code
// differs: each ends with the code of the section's exit-code table, and the line that the section tells
// to look for is in the log, and, where the section gives it word for word, in the section too. Ansible's
// play accepts the code or not, and reads the detection and role values it names; the servers' job goes
// on to start the server service after 0 only. Called through TRACED, from a test that has just been
// set up.
void Deployment::RunJob(const JobCase& c)
{
    const std::vector<int> accepted = ExpectedReturnCodes(FindTask("win_package"));
    const AnsibleTask detection = FindTask("win_reg_stat", "name", "qxFix");
    const AnsibleTask serverRole = FindTask("win_reg_stat", "name", "Server");
    bool installed = c.fault == kNoFault && c.exitCode != kInstallerAnotherInstallation;
    bool first = true;
    for (const char* command : {kFleet, kSilent}) {
        bool fleet = strcmp(command, kFleet) == 0;
        if (!fleet && c.defaultExitCode == kSameCode) continue;
        SCOPED_TRACE(std::string(c.label) + ", " + command);
        if (!first) TRACED(SetUp());
        first = false;
        TRACED(InstallProduct(c.fault == kNeither ? "" : "Server"));
        if (c.fault == kPatched) TRACED(RecordPatch());
        if (c.fault == kNoExtraFix) e2e::RemoveFile(e2e::HostPath(std::string(kPackage) + "\\QF51730b.exe"));
        if (c.fault == kLogIsADirectory) e2e::MakeDirectories(e2e::HostPath(e2e::kInstallerLog));
        if (fleet && c.fault != kNoExtraFix && c.fault != kLogIsADirectory) {
            EXPECT_EQ(RegStatFinds(detection), c.fault == kPatched);
            EXPECT_EQ(RegStatFinds(serverRole), c.fault != kNeither);
        }

        e2e::RunResult run = RunCommand(command, kPackage, {{"STANDIN_EXIT_KVN4", c.setupExit}});
        if (c.fault == kLogIsADirectory) e2e::Wine("rmdir '" + e2e::HostPath(e2e::kInstallerLog) + "'");
        EXPECT_EQ(run.exitCode, fleet ? c.exitCode : c.defaultExitCode) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.dialogs.size(), c.dialogCaption ? 1u : 0u) << run.err;
        for (const e2e::Dialog& dialog : run.dialogs)
            EXPECT_EQ(dialog.caption, c.dialogCaption);
        EXPECT_EQ(Children(), c.started);
        std::vector<std::string> log = e2e::InstallerLogMessages();
        if (c.line) {
            EXPECT_TRUE(Holds(log, c.line)) << c.line;
            if (c.lineInReadme) EXPECT_NE(ReadmeSection().find(std::string("`") + c.line + "`"), std::string::npos);
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), "Exiting with code " + std::to_string(run.exitCode));
        } else {
            EXPECT_TRUE(log.empty()); // its first line could not be written
        }
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        EXPECT_EQ(server_->State(), installed ? OS_SERVICE_STOPPED : OS_SERVICE_RUNNING);
        if (!fleet) continue;

        EXPECT_EQ(std::find(accepted.begin(), accepted.end(), run.exitCode) != accepted.end(), c.ansibleAccepts);
        // After 0 the servers' job starts the server service, and ends with 0 when it started; on a patched
        // server it was running already.
        if (run.exitCode == 0) {
            EXPECT_EQ(RunCommand(kStartServer).exitCode == 0, installed);
            EXPECT_TRUE(server_->WaitFor(OS_SERVICE_RUNNING, 15000));
        }
        if (installed) {
            TRACED(RecordPatch());
            EXPECT_TRUE(RegStatFinds(detection));
        }
    }
}

TEST_F(Deployment, JobsThatRunTheSetupEndWithTheCodesDeploymentSystemsActOn)
{
    const std::vector<std::string> both = {"QF51730b.exe", "kvn4.22.00pf2Server.exe"};
    const JobCase cases[] = {
        {"installed", kNoFault, "0", kInstallerSuccess, kSameCode, true,
         "kvn4.22.00pf2Server.exe succeeded with exit code 0", true, nullptr, both},
        {"installed, a restart completes it", kNoFault, "3010", kInstallerRebootRequired, kInstallSucceeded, true,
         "kvn4.22.00pf2Server.exe succeeded with exit code 3010; a restart is needed to complete the installation",
         true, nullptr, both},
        {"the setup meets another installation", kNoFault, "1618", kInstallerAnotherInstallation, kSameCode, false,
         "kvn4.22.00pf2Server.exe failed with exit code 1618", false, nullptr, both},
    };
    bool first = true;
    for (const JobCase& c : cases) {
        if (!first) TRACED(SetUp());
        first = false;
        TRACED(RunJob(c));
    }
}

TEST_F(Deployment, JobsRefusedBeforeAnyChangeSayWhyAndEndWithTheCodesDeploymentSystemsActOn)
{
    const JobCase cases[] = {
        {"the machine has the patch",
         kPatched,
         "0",
         kInstallerSuccess,
         kInstallFailed,
         true,
         "kvn4.22.00pf2 Server patch already installed",
         true,
         nullptr,
         {}},
        {"neither Server nor Agent",
         kNeither,
         "0",
         kInstallerNotApplicable,
         kSameCode,
         false,
         "Neither the value Server nor the value Agent is in "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion",
         true,
         nullptr,
         {}},
        {"the package lacks the extra fix",
         kNoExtraFix,
         "0",
         kInstallerFatalError,
         kSameCode,
         false,
         "ERROR: The patch package is missing C:\\kvn4.22.00pf2\\QF51730b.exe.  Installation aborted.",
         true,
         nullptr,
         {}},
        {"the log cannot be written",
         kLogIsADirectory,
         "0",
         kInstallerLogNotWritable,
         kSameCode,
         false,
         nullptr,
         false,
         "Application Execution Error",
         {}},
    };
    bool first = true;
    for (const JobCase& c : cases) {
        if (!first) TRACED(SetUp());
        first = false;
        TRACED(RunJob(c));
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
        // The removal with its log, and the one without, from the package folder, that deployment
        // systems take as their uninstall command.
        for (const char* command : {kRemove, kUninstall}) {
            SCOPED_TRACE(command);
            e2e::RemoveFile(e2e::HostPath(kRecord));
            e2e::RemoveFile(e2e::HostPath(kRemoveLog));
            bool logged = strcmp(command, kRemove) == 0;
            e2e::RunResult run =
                RunCommand(command, logged ? "" : kPackage, {{"STANDIN_EXIT_MSIEXEC", c.msiexecExitCode}});
            EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.dialogs.empty());
            EXPECT_EQ(e2e::Lines(e2e::HostPath(kRecord)),
                      std::vector<std::string>{"msiexec.exe|\"C:\\windows\\system32\\msiexec.exe\" /package "
                                               "{12345678-ABCD-EF01-2345-6789ABCDEF01} /uninstall "
                                               "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} /passive "
                                               "/norestart|C:\\windows\\system32"});
            std::vector<std::string> logLines;
            if (logged)
                logLines = {"velbrin version: 1.0.0.0", "Build level: Level_01",
                            "Attempting to uninstall kvn4.22.00pf2",
                            std::string("The qxFix kvn4.22.00pf2 uninstall process exited with Windows Installer "
                                        "return code ") +
                                c.msiexecExitCode};
            EXPECT_EQ(e2e::Lines(e2e::HostPath(kRemoveLog), true), logLines);
            // The detection value goes only with the patch's own uninstall, which the stand-in does not
            // run.
            EXPECT_EQ(RunCommand(kDetect).exitCode, 0);
        }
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
    std::vector<std::string> lines = SectionBlocks("text");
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
