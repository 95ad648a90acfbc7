// tarsenel.exe as a deployment system runs it, under Wine: the refusals that come before the first
// change (a program missing from the package, another run of the installer, a log that cannot be
// written), the wait while the Windows Installer is busy, a failing extra fix that a retry finishes,
// no Windows Installer interface where no one can see it, and the exit codes with "msiexitcodes", with
// the log's first and last lines. The machine is a Korvane Server or Agent in the registry, its two
// services are test services, the programs it starts are stand-ins, and a deployment agent's job is
// the job service's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/windows_installer.h"
#include "installer/exit_codes.h"
#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/korvane_machine.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/lines.h"

namespace
{

const char kPackage[] = "C:\\fleet package";
const char kPackageWithoutExtraFix[] = "C:\\fleet package without the extra fix";
// The stand-ins' own default: a service's job cannot be given another one through its environment.
const char kRecord[] = "C:\\standin-record.txt";
const char kJobInstaller[] = "C:\\e2e\\tarsenel.exe";
const char kCaption[] = "kvn4.22.00pf2 QX Critical Fix (qxFix)";
const char kAnotherRun[] = "ERROR: Another run of the kvn4.22.00pf2 installer is in progress.  Installation aborted.";
const char kNoOneSees[] = "No one can see this desktop: the Windows Installer runs with no user interface";
const char kAgentInstalled[] = "kvn4.22.00pf2Agent.exe succeeded with exit code 0";
// Longer than any run that does not wait on a dialog takes.
const int kJobTimeLimitMs = 30000;
// The marker that hold_mutex.exe keeps while it holds the Windows Installer's mutex.
const char kHeldMarker[] = "C:\\e2e\\msiexecute.held";

// A Korvane 4.22 Agent without the patch.
e2e::KorvaneMachine Agent()
{
    e2e::KorvaneMachine agent;
    agent.server = false;
    agent.agent = true;
    return agent;
}

const e2e::KorvaneMachine kServer;
const e2e::KorvaneMachine kAgent = Agent();

// What the setup stand-in records when the run starts it from the package folder with the Windows
// Installer's user interface switch given ("", "/qn ", "/qb ") and no restart.
std::string AgentSetupLine(const std::string& userInterface)
{
    return "kvn4.22.00pf2Agent.exe|\"C:\\fleet package\\kvn4.22.00pf2Agent.exe\" -SMS /V\"" + userInterface +
           "REBOOT=ReallySuppress /L+ C:\\windows\\kvn4.22.00pf2.log QXFIX=1\"|C:\\fleet package";
}

// The run's first log line for the words given.
std::string FirstLine(const std::vector<std::string>& words)
{
    std::string line = "tarsenel 1.0.0.0 started with the words: ";
    for (size_t i = 0; i < words.size(); ++i)
        line += (i ? " " : "") + words[i];
    return line;
}

// Waits at most milliseconds for the file (a Linux path) to exist, or with exists false to be gone.
bool WaitForFile(const std::string& path, bool exists, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 100) {
        if (e2e::FileExists(path) == exists) return true;
        usleep(100 * 1000);
    }
    return e2e::FileExists(path) == exists;
}

// Makes another installation hold the Windows Installer's mutex for milliseconds, from now on: true
// once it holds it. It lets go by itself.
bool HoldWindowsInstaller(int milliseconds)
{
    e2e::RemoveFile(e2e::HostPath(kHeldMarker));
    e2e::Wine("wine '" + e2e::TestProgram("hold_mutex.exe") + "' 'Global\\_MSIExecute' " +
              std::to_string(milliseconds) + " '" + kHeldMarker + "' >/dev/null 2>&1 &");
    return WaitForFile(e2e::HostPath(kHeldMarker), true, 10000);
}

class Fleet : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        support_ = TRACED(std::make_unique<e2e::TestService>("QRBIPC", std::map<std::string, int>{}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        job_ = TRACED(std::make_unique<e2e::JobService>("KvnFleetJob"));
        msiexec_ = std::make_unique<e2e::StandInMsiexec>();
        e2e::CopyFile(e2e::DistProgram("tarsenel.exe"), e2e::HostPath(kJobInstaller));
        const struct {
            const char* folder;
            std::vector<const char*> programs;
        } packages[] = {
            {kPackage, {"kvn4.22.00pf2Server.exe", "kvn4.22.00pf2Agent.exe", "QF51730b.exe"}},
            {kPackageWithoutExtraFix, {"kvn4.22.00pf2Server.exe"}},
        };
        for (const auto& package : packages) {
            e2e::MakeDirectories(e2e::HostPath(package.folder));
            for (const char* program : package.programs)
                e2e::CopyFile(e2e::TestProgram("standin.exe"),
                              e2e::HostPath(std::string(package.folder) + "\\" + program));
        }
    }
    static void TearDownTestSuite()
    {
        msiexec_.reset();
        TRACED(job_.reset());
        TRACED(server_.reset());
        TRACED(support_.reset());
        e2e::RemoveKorvane();
        e2e::RemoveFile(e2e::HostPath(kRecord));
    }
    // Before each test: no product, no record of the children, no log, both services running.
    void SetUp() override
    {
        ClearMachine();
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }
    // Before each further case of a test whose runs leave the services running.
    static void ClearMachine()
    {
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
        e2e::RemoveKorvane();
    }

    // tarsenel.exe from a console, from the package folder.
    static e2e::RunResult Run(const std::vector<std::string>& words,
                              const std::map<std::string, std::string>& environment = {},
                              const char* package = kPackage)
    {
        return e2e::Run(e2e::DistProgram("tarsenel.exe"), words, package, environment, 60);
    }
    // tarsenel.exe as a deployment agent's job, from the package folder: its result line.
    static std::string RunAsJob(const std::string& words)
    {
        return job_->RunJob(std::string(kJobInstaller) + " " + words, kPackage, kJobTimeLimitMs);
    }
    // Starts tarsenel.exe from a console in the background, from the package folder; its exit code as
    // the shell sees it goes to the Linux file returned once the run has ended.
    static std::string StartInTheBackground(const std::vector<std::string>& words,
                                            const std::map<std::string, std::string>& environment)
    {
        std::string exitCodeFile = e2e::Prefix() + "/.fleet-background.exit";
        e2e::RemoveFile(exitCodeFile);
        std::string command = "cd '" + e2e::HostPath(kPackage) + "' && (env";
        for (const auto& variable : environment)
            command += " " + variable.first + "=" + variable.second;
        command += " timeout -k 5 60 wine '" + e2e::DistProgram("tarsenel.exe") + "'";
        for (const std::string& word : words)
            command += " " + word;
        e2e::Wine(command + " >/dev/null 2>&1 </dev/null; echo $? >'" + exitCodeFile + ".part'; mv '" + exitCodeFile +
                  ".part' '" + exitCodeFile + "') >/dev/null 2>&1 &");
        return exitCodeFile;
    }

    static std::vector<std::string> Children() { return e2e::Lines(e2e::HostPath(kRecord)); }
    // The position of the line in the log; the log's size when it is not there.
    static size_t LogPosition(const std::string& line)
    {
        std::vector<std::string> log = e2e::InstallerLogMessages();
        return static_cast<size_t>(std::find(log.begin(), log.end(), line) - log.begin());
    }
    // A refusal before the first change stopped no service (a service stopped and started again would
    // be running all the same).
    static void ExpectNoServiceTouched()
    {
        for (const std::string& line : e2e::InstallerLogMessages())
            EXPECT_EQ(line.find("STOP"), std::string::npos) << line;
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
    }
    static void ExpectErrorDialog(const e2e::RunResult& run, const std::string& text)
    {
        ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
        EXPECT_EQ(run.dialogs[0].text, text);
        EXPECT_EQ(run.dialogs[0].caption, kCaption);
        EXPECT_EQ(run.dialogs[0].type, static_cast<unsigned>(OS_MB_ICONERROR));
    }

    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
    static std::unique_ptr<e2e::JobService> job_;
    static std::unique_ptr<e2e::StandInMsiexec> msiexec_;
};

std::unique_ptr<e2e::TestService> Fleet::support_;
std::unique_ptr<e2e::TestService> Fleet::server_;
std::unique_ptr<e2e::JobService> Fleet::job_;
std::unique_ptr<e2e::StandInMsiexec> Fleet::msiexec_;

// Every row of the exit-code table that Wine can reach, each code read in full, with the run's first
// and last log lines: the last must name the same code. Rows
// that Wine cannot reach are tested on the fake Windows only: WMI gives no SMBIOS data under Wine, so
// the machine type is always "0000", and neither the 3010 of a file deleted at the restart nor the -1
// of a machine-type step that failed can happen; the 1618 after the Windows Installer was busy for 5
// minutes would take 5 minutes (the wait's limit is shown below through the installer driver).
TEST_F(Fleet, EachRunEndsWithTheExitCodeOfItsOutcomeInItsLastLogLine)
{
    e2e::KorvaneMachine patchedAgent = kAgent;
    patchedAgent.patched = true;
    e2e::KorvaneMachine agentOf421 = kAgent;
    agentOf421.version = "4.21";
    e2e::KorvaneMachine serverWithPriorFix = kServer;
    serverWithPriorFix.priorFix = true;
    e2e::KorvaneMachine neither = kAgent;
    neither.agent = false;
    const std::vector<std::string> silent = {"silent", "msiexitcodes"};
    // For the outcomes of the setup: services stopped and started again take seconds, and tell nothing here.
    const std::vector<std::string> quick = {"silent", "donotstopservices", "msiexitcodes"};
    // clang-format off
    const struct {
        const char* label;
        const e2e::KorvaneMachine* machine; // nullptr: no Korvane
        std::vector<std::string> words;
        std::map<std::string, std::string> environment;
        int exitCode;
        const char* logged; // a line that tells the outcome
    } cases[] = {
        {"no words: the installer's own codes", &kAgent, {}, {}, kInstallSucceeded, kAgentInstalled},
        {"installed", &kAgent, silent, {}, kInstallerSuccess, kAgentInstalled},
        {"already installed", &patchedAgent, {"MsiExitCodes", "silent"}, {}, kInstallerSuccess,
         "kvn4.22.00pf2 Agent patch already installed"},
        {"the setup asks for a restart", &kAgent, quick, {{"STANDIN_EXIT_KVN4", "3010"}}, kInstallerRebootRequired,
         "kvn4.22.00pf2Agent.exe succeeded with exit code 3010; a restart is needed to complete the installation"},
        {"the setup started a restart", &kAgent, quick, {{"STANDIN_EXIT_KVN4", "1641"}}, kInstallerRebootInitiated,
         "kvn4.22.00pf2Agent.exe succeeded with exit code 1641; a restart is needed to complete the installation"},
        {"the setup found another installation", &kAgent, quick, {{"STANDIN_EXIT_KVN4", "1618"}}, kInstallerAnotherInstallation,
         "kvn4.22.00pf2Agent.exe failed with exit code 1618"},
        {"the prior-fix removal found another installation", &serverWithPriorFix, silent,
         {{"STANDIN_EXIT_MSIEXEC", "1618"}}, kInstallerAnotherInstallation,
         "ERROR: There was a problem with uninstalling a previous eFix, installation aborted."},
        {"no Korvane", nullptr, silent, {}, kInstallerNotApplicable, "Failed to find Korvane root directory"},
        {"Korvane 4.21", &agentOf421, silent, {}, kInstallerNotApplicable, "Current Version: 4.21"},
        {"neither Server nor Agent", &neither, silent, {}, kInstallerNotApplicable,
         "Neither the value Server nor the value Agent is in "
         "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion"},
        {"a word refused", nullptr, {"msiexitcodes", "bogus"}, {}, kInstallerInvalidCommandLine,
         "Invalid command line parameters, the QX Critical Fix did not install.  Please try again. Words refused: "
         "\"bogus\""},
        {"both reboot words", nullptr, {"noreboot", "msiexitcodes", "forcereboot"}, {}, kInstallerInvalidCommandLine,
         "Invalid command line parameters - multiple reboot parameters specified, the QX Critical Fix did not "
         "install.  Please try again. Words refused: \"noreboot\" \"forcereboot\""},
        {"the help", nullptr, {"msiexitcodes", "/?"}, {}, kInstallFailed, nullptr},
        {"the setup failed", &kAgent, quick, {{"STANDIN_EXIT_KVN4", "1603"}}, kInstallerFatalError,
         "kvn4.22.00pf2Agent.exe failed with exit code 1603"},
        {"the extra fix failed", &kServer, quick, {{"STANDIN_EXIT_QF51730B", "5"}}, kInstallerFatalError,
         "ERROR: Installation of kvn4.22.00pf2 efix failed."},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ClearMachine();
        if (c.machine) TRACED(e2e::InstallKorvane(*c.machine));
        e2e::RunResult run = Run(c.words, c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        std::vector<std::string> log = e2e::InstallerLogMessages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), FirstLine(c.words));
        EXPECT_EQ(log.back(), "Exiting with code " + std::to_string(c.exitCode));
        if (c.logged) EXPECT_EQ(Count(log, c.logged), 1) << c.logged;
    }
}

TEST_F(Fleet, AServerPackageWithoutTheExtraFixIsRefusedBeforeAnythingChanges)
{
    e2e::KorvaneMachine machine = kServer;
    machine.priorFix = true; // a removal would show in the stand-in msiexec's record
    TRACED(e2e::InstallKorvane(machine));
    e2e::RunResult run = Run({}, {}, kPackageWithoutExtraFix);
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
    const std::string refusal =
        "ERROR: The patch package is missing C:\\fleet package without the extra fix\\QF51730b.exe.  Installation "
        "aborted.";
    TRACED(ExpectErrorDialog(run, refusal));
    EXPECT_TRUE(e2e::Logged(refusal));
    EXPECT_TRUE(Children().empty());
    TRACED(ExpectNoServiceTouched());
    EXPECT_EQ(e2e::InstallerLogMessages().back(), "Exiting with code 1");
}

TEST_F(Fleet, AFailingExtraFixEndsTheRunBeforeTheSetupAndTheRetryRunsBoth)
{
    TRACED(e2e::InstallKorvane(kServer));
    const std::string extraFixLine = "QF51730b.exe|\"C:\\fleet package\\QF51730b.exe\" -s -a -s|C:\\fleet package";
    e2e::RunResult run = Run({"silent"}, {{"STANDIN_EXIT_QF51730B", "5"}});
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(Children(), std::vector<std::string>{extraFixLine}); // no setup
    EXPECT_TRUE(e2e::Logged("QF51730b.exe failed with exit code 5"));
    EXPECT_TRUE(e2e::Logged("ERROR: Installation of kvn4.22.00pf2 efix failed."));
    // The services this run stopped run again.
    EXPECT_TRUE(e2e::Logged("Successfully stopped the Zentrik Korvane Server Program service"));
    EXPECT_TRUE(e2e::Logged("Successfully started the Zentrik Korvane Server Program service"));
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);

    SCOPED_TRACE("the retry, with an extra fix that works");
    e2e::RemoveFile(e2e::HostPath(kRecord));
    run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    std::vector<std::string> children = Children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], extraFixLine);
    EXPECT_EQ(children[1].compare(0, 24, "kvn4.22.00pf2Server.exe|"), 0) << children[1];
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_STOPPED); // as after any install on a server
}

TEST_F(Fleet, ARunWaitsWhileTheWindowsInstallerIsBusyAndThenInstalls)
{
    TRACED(e2e::InstallKorvane(kAgent));
    ASSERT_TRUE(HoldWindowsInstaller(3000));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_EQ(Children(), std::vector<std::string>{AgentSetupLine("/qn ")});
    // It waited before it changed anything: the service stop and the setup come after.
    size_t waits = LogPosition(
        "The Windows Installer is busy with another installation; waiting up to 5 minutes for it to finish");
    size_t goesOn = LogPosition("The Windows Installer is free; the installation goes on");
    size_t stops = LogPosition("Attempting to STOP the QRBIPC service");
    EXPECT_LT(waits, goesOn);
    EXPECT_LT(goesOn, stops);
    EXPECT_LT(stops, e2e::InstallerLogMessages().size());
    // The holder deletes its marker right after it lets go; the run went on only after that.
    EXPECT_FALSE(e2e::FileExists(e2e::HostPath(kHeldMarker)));
    EXPECT_TRUE(WaitForFile(e2e::HostPath(kHeldMarker), false, 10000));
}

// The installer waits 5 minutes, too long for a test: the driver calls the same wait with a limit of
// 1 second while the Windows Installer stays busy for longer.
TEST_F(Fleet, TheWaitForTheWindowsInstallerGivesUpAtItsLimit)
{
    ASSERT_TRUE(HoldWindowsInstaller(4000));
    auto start = std::chrono::steady_clock::now();
    e2e::RunResult run = e2e::Run(e2e::TestProgram("installer_driver.exe"), {"wait", "1000"});
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.out, "result=0\r\n") << run.err;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_TRUE(e2e::FileExists(e2e::HostPath(kHeldMarker))); // it gave up while the mutex was still held
    std::vector<std::string> log = e2e::InstallerLogMessages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("The Windows Installer is busy with another installation; waiting up to ", 0), 0u);
    EXPECT_TRUE(WaitForFile(e2e::HostPath(kHeldMarker), false, 15000));
}

// One run installs with a slow setup; the runs started while it does are refused, one from a console
// in each convention and one as a deployment agent's job, whose exit code the job service reads whole.
TEST_F(Fleet, OfTwoRunsAtOnceOneInstallsAndTheOtherIsRefused)
{
    TRACED(e2e::InstallKorvane(kAgent));
    std::string firstExitCode = StartInTheBackground({"silent"}, {{"STANDIN_SLEEP_KVN4", "8000"}});
    for (int waited = 0; waited < 30000 && Children().empty(); waited += 100)
        usleep(100 * 1000);
    ASSERT_EQ(Children(), std::vector<std::string>{AgentSetupLine("/qn ")}) << "the first run's setup did not start";

    e2e::RunResult interactive = Run({});
    EXPECT_EQ(interactive.exitCode, kInstallFailed);
    TRACED(ExpectErrorDialog(interactive, kAnotherRun));
    e2e::RunResult silent = Run({"silent", "msiexitcodes"});
    EXPECT_EQ(silent.exitCode, kInstallerAnotherInstallation);
    EXPECT_TRUE(silent.dialogs.empty());
    EXPECT_EQ(TRACED(RunAsJob("silent msiexitcodes")), e2e::JobExited(kInstallerAnotherInstallation));

    ASSERT_TRUE(WaitForFile(firstExitCode, true, 70000)) << "the first run did not end";
    EXPECT_EQ(e2e::ReadFile(firstExitCode), "0\n");
    EXPECT_EQ(Children(), std::vector<std::string>{AgentSetupLine("/qn ")}); // one setup in all
    std::vector<std::string> log = e2e::InstallerLogMessages();
    EXPECT_EQ(Count(log, kAnotherRun), 3);
    EXPECT_EQ(Count(log, "Exiting with code 1"), 1);
    EXPECT_EQ(Count(log, "Exiting with code 1618"), 2);
    EXPECT_EQ(Count(log, kAgentInstalled), 1);
    EXPECT_EQ(log.back(), "Exiting with code 0");
}

TEST_F(Fleet, ALogThatCannotBeWrittenEndsTheRunBeforeAnythingElse)
{
    TRACED(e2e::InstallKorvane(kAgent));
    e2e::MakeDirectories(e2e::HostPath(e2e::kInstallerLog));
    e2e::RunResult run = Run({"silent"});
    std::string job = TRACED(RunAsJob("silent msiexitcodes"));
    e2e::Wine("rmdir '" + e2e::HostPath(e2e::kInstallerLog) + "'");

    EXPECT_EQ(run.exitCode, kInstallFailed);
    // Shown even in a silent run, where someone can see it: the run leaves no other trace.
    ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
    EXPECT_EQ(run.dialogs[0].caption, "Application Execution Error");
    EXPECT_EQ(run.dialogs[0].text.rfind("The tarsenel application has encountered a problem opening the log file "
                                        "tarsenel_4.22.00pf2.log.",
                                        0),
              0u)
        << run.dialogs[0].text;
    EXPECT_EQ(job, e2e::JobExited(kInstallerLogNotWritable));
    EXPECT_TRUE(Children().empty());
}

// Where no one can see the desktop, a Windows Installer interface would wait for ever for an answer:
// the setup gets /qn in place of the switch the words chose. From a console the words decide. (The
// services are left alone: stopping and starting them takes seconds and has no part in this.)
TEST_F(Fleet, WhereNoOneCanSeeTheSetupRunsWithoutAUserInterface)
{
    const struct {
        const char* word;
        const char* fromAConsole; // the switch the setup gets from a console
    } cases[] = {
        {"noreboot", ""},
        {"unattended", "/qb "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ClearMachine();
        TRACED(e2e::InstallKorvane(kAgent));
        EXPECT_EQ(TRACED(RunAsJob(std::string(c.word) + " donotstopservices")), e2e::JobExited(kInstallSucceeded));
        EXPECT_EQ(Children(), std::vector<std::string>{AgentSetupLine("/qn ")});
        EXPECT_TRUE(e2e::Logged(kNoOneSees));

        SCOPED_TRACE("from a console");
        ClearMachine();
        TRACED(e2e::InstallKorvane(kAgent));
        e2e::RunResult run = Run({c.word, "donotstopservices"});
        EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
        EXPECT_EQ(Children(), std::vector<std::string>{AgentSetupLine(c.fromAConsole)});
        EXPECT_FALSE(e2e::Logged(kNoOneSees));
    }
}

} // namespace
