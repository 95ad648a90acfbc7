// The installer's whole run on a fake machine: which checks end it, what it starts, which services
// it stops and starts, which files it touches, and its exit code.
#include <functional>
#include <string>
#include <vector>

#include "common/windows_installer.h"
#include "installer/exit_codes.h"
#include "installer/installer_output.h"
#include "installer/run_guards.h"
#include "installer/tarsenel_main.h"
#include "tests/unit/korvane_machine.h"
#include "tests/unit/machine_test.h"

namespace
{

using namespace korvane;

// The caption that every error dialog from a refused run carries; the refusal tests compare each
// dialog's caption with it.
const char kCaption[] = "kvn4.22.00pf2 QX Critical Fix (qxFix)";
// The exact removal command for the prior fix. It is quoted msiexec under the system32 folder of
// the Windows directory, here the fake's C:\WINDOWS, with no ".exe", then /x and the product code,
// run quietly with the restart suppressed. A moved Windows directory changes only the quoted path,
// as the D:\WINNT test shows.
const char kRemoveCommand[] =
    "\"C:\\WINDOWS\\system32\\msiexec\" /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn REBOOT=ReallySuppress";
// The general failure line. Failing runs log it, and an interactive run also shows it in a dialog
// when no more specific refusal text applies.
const char kFailed[] = "ERROR: Installation of kvn4.22.00pf2 patch failed.";

// Each test drives the whole installer through its real entry point on the fake machine. It then
// reads back what the run did through the MachineTest helpers and the fake:: queries.
class RunSequenceTest : public MachineTest
{
  protected:
    // The words are what follows the program name. "tarsenel.exe" becomes argv[0], so TarsenelMain
    // sees the same argc/argv shape as a real process, and its return value is the run's exit
    // code.
    int Run(std::vector<std::string> words)
    {
        Arguments arguments("tarsenel.exe", std::move(words));
        return TarsenelMain(arguments.argc(), arguments.argv());
    }
};

TEST_F(RunSequenceTest, SilentServerRemovesThePriorFixStopsBothServicesInstallsAndRestartsOnlyTheSupportService)
{
    // The default setup is a server at version 4.22 with both services running. The agent tests
    // switch it with server = false, and the refusal tests expect both services still running
    // after a run that changes nothing.
    MachineSetup setup;
    setup.priorFix = true;
    Prepare(setup);
    ASSERT_EQ(Run({"silent"}), kInstallSucceeded);

    // The processes in start order. On a server with a prior fix there are three: the msiexec
    // removal, the extra fix QF51730b.exe, and the server setup.
    const auto& started = fake::StartedProcesses();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].commandLine, kRemoveCommand);
    EXPECT_EQ(started[0].program, kMsiexec);
    EXPECT_EQ(started[1].commandLine, "\"C:\\pkg\\QF51730b.exe\" -s -a -s");
    // "silent" puts /qn and REBOOT=ReallySuppress into the setup's /V properties. The setup's own
    // log goes to kvn4.22.00pf2.log in the Windows directory, and QXFIX=1 is passed through.
    EXPECT_EQ(started[2].commandLine, "\"C:\\pkg\\kvn4.22.00pf2Server.exe\" -SMS /V\"/qn REBOOT=ReallySuppress /L+ "
                                      "C:\\WINDOWS\\kvn4.22.00pf2.log QXFIX=1\"");
    // Every program, msiexec included, starts with the package folder C:\pkg as its current
    // directory.
    for (const fake::Started& s : started)
        EXPECT_EQ(s.currentDirectory, "C:\\pkg");
    // The support service QRBIPC is stopped before the server service QRBSERVER. After a
    // successful setup only QRBIPC is started again.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"stop QRBIPC", "stop QRBSERVER", "start QRBIPC"}));
    EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
    // A successful server run leaves QRBSERVER stopped; the failed-run tests below show that only
    // a failing run starts it again.
    EXPECT_EQ(fake::ServiceState("QRBSERVER"), static_cast<OsDword>(OS_SERVICE_STOPPED));
    // A silent run that succeeds shows no dialog at all.
    EXPECT_TRUE(fake::Dialogs().empty());

    // The run's own lines, in order (the service operations log lines of their own between them).
    std::vector<std::string> expected = {
        "Manufacturer: ",
        "ProductName: ",
        "Model: 0000",
        "Zentrik Korvane root directory: C:\\Program Files\\Korvane",
        "Current Version: 4.22",
        "Removing prior eFix",
        "Uninstalled prior eFix successfully",
        "Successfully stopped the Zentrik Korvane Support Program service",
        "Successfully stopped the Zentrik Korvane Server Program service",
        "Install Command: kvn4.22.00pf2Server.exe -SMS /V\"/qn REBOOT=ReallySuppress /L+ "
        "C:\\WINDOWS\\kvn4.22.00pf2.log QXFIX=1\"",
        "kvn4.22.00pf2Server.exe succeeded with exit code 0",
        "Successfully started the Zentrik Korvane Support Program service",
        "Exiting with code 0",
    };
    // Service operations write lines of their own between these, so the check below asks only that
    // the expected lines appear as an ordered subsequence of the log.
    std::vector<std::string> log = LogMessages(kInstallerLog);
    size_t at = 0;
    // One pass over the log: `at` moves to the next expected line only when the current one is
    // matched, so lines between are allowed. If "Removing prior eFix" (index 5) were missing, `at`
    // would stay at 5 through the rest of the log, and the message below would name that line.
    for (const std::string& line : log)
        if (at < expected.size() && line == expected[at]) ++at;
    // When every line matched, `at` equals the size and indexing with it would go out of range, so
    // the message falls back to index 0. The message is only printed on failure anyway.
    EXPECT_EQ(at, expected.size()) << "missing or out of order: " << expected[at < expected.size() ? at : 0];
    // The first line names the program version and the words it was given, and the last names the
    // exit code. Both are checked in full at the end of this file.
    EXPECT_EQ(log.front(), "tarsenel 1.0.0.0 started with the words: silent");
    EXPECT_EQ(log.back(), "Exiting with code 0");
}

// An agent whose run shows dialogs forces the restart and sends no service request at all.
TEST_F(RunSequenceTest, InteractiveAgentForcesTheRebootAndLeavesTheServicesAlone)
{
    MachineSetup setup;
    setup.server = false;
    setup.agent = true;
    // The prior-fix record is present, yet the agent run starts only its setup: removal of the
    // prior fix belongs to the server path.
    setup.priorFix = true; // only a server removes it
    Prepare(setup);
    // No words at all is the interactive mode. The command line below therefore has REBOOT=Force
    // and no /qn.
    ASSERT_EQ(Run({}), kInstallSucceeded);
    EXPECT_EQ(Programs(), std::vector<std::string>{kAgentSetup});
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine,
              "\"C:\\pkg\\kvn4.22.00pf2Agent.exe\" -SMS /V\"REBOOT=Force /L+ C:\\WINDOWS\\kvn4.22.00pf2.log QXFIX=1\"");
    EXPECT_TRUE(fake::ServiceRequests().empty());
    EXPECT_TRUE(fake::Dialogs().empty());
}

// A silent agent run touches only the support service; the server service is neither stopped nor
// started.
TEST_F(RunSequenceTest, SilentAgentStopsOnlyTheSupportServiceAndStartsItAgain)
{
    MachineSetup setup;
    setup.server = false;
    setup.agent = true;
    Prepare(setup); // QRBSERVER is there and running too
    ASSERT_EQ(Run({"silent"}), kInstallSucceeded);
    // Only QRBIPC is stopped and started. QRBSERVER, which Prepare creates running, stays running
    // at 111.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"stop QRBIPC", "start QRBIPC"}));
    EXPECT_EQ(Programs(), std::vector<std::string>{kAgentSetup});
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine,
              "\"C:\\pkg\\kvn4.22.00pf2Agent.exe\" -SMS /V\"/qn "
              "REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log QXFIX=1\"");
    EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_EQ(fake::ServiceState("QRBSERVER"), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_TRUE(Logged("Successfully stopped the Zentrik Korvane Support Program service"));
    EXPECT_TRUE(Logged("Successfully started the Zentrik Korvane Support Program service"));
    EXPECT_TRUE(fake::Dialogs().empty());
}

// With both Server and Agent role values present, the run takes the server path: the extra fix and
// the server setup run, and both services are stopped.
TEST_F(RunSequenceTest, ServerAndAgentTogetherIsAServer)
{
    MachineSetup setup;
    setup.agent = true;
    Prepare(setup);
    // "unattended" yields the same service sequence and programs as "silent" does in the first
    // test.
    ASSERT_EQ(Run({"unattended"}), kInstallSucceeded);
    EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kServerSetup}));
    EXPECT_EQ(Requests(), (std::vector<std::string>{"stop QRBIPC", "stop QRBSERVER", "start QRBIPC"}));
}

// Each case is refused before anything changes. The exit code is kInstallFailed, no process
// starts, no service request is made, and both services are still running.
TEST_F(RunSequenceTest, RefusedRunsEndWithOneAndLeaveTheServicesAsTheyWere)
{
    const char* missing =
        "ERROR: The upgrade patch cannot be installed because Korvane 4.22 is missing.  Installation aborted.";
    // Builds the mismatch text around the version string exactly as found in the registry, so
    // "04.22" appears unchanged in the message.
    auto mismatch = [](const char* version) {
        return std::string("ERROR: This patch updates Korvane 4.22 and you have Korvane ") + version +
               " installed.  Please verify that you have the correct upgrade patch.  Installation aborted.";
    };
    // dialogs holds the expected dialog texts in order; logged is one line that must appear
    // somewhere in the log; requests is the expected service requests, empty in every case here.
    struct Case {
        const char* label;
        MachineSetup setup;
        std::vector<std::string> words;
        std::vector<std::string> dialogs;
        std::string logged;
        std::vector<std::string> requests;
    };
    const std::string alreadyInstalled = "kvn4.22.00pf2 Server patch already installed";
    const std::string agentAlreadyInstalled = "kvn4.22.00pf2 Agent patch already installed";
    // A default MachineSetup is a 4.22 server that is not yet patched; each copy below changes one
    // thing.
    MachineSetup noVersion, emptyVersion, v4221, v42, v0422, neither, installed, installedAgent;
    // A null version leaves the Version value out altogether, while an empty string writes it
    // empty. Both are refused with the same "missing" text.
    noVersion.version = nullptr;
    emptyVersion.version = "";
    // "4.22.1", "4.2" and "04.22" are all refused as mismatches. Since "04.22" is refused, the
    // check is not a numeric comparison with 4.22.
    v4221.version = "4.22.1";
    v42.version = "4.2";
    v0422.version = "04.22";
    neither.server = false;
    installed.installed = true;
    installed.priorFix = true; // left in place: nothing on a patched machine changes
    installedAgent.installed = true;
    installedAgent.server = false;
    installedAgent.agent = true;
    // The version refusals show their dialog even with "silent" or "unattended". The role and
    // already-installed refusals show one only when no word is given, as the silent and
    // interactive pairs here show.
    const Case cases[] = {
        {"no version, silent", noVersion, {"silent"}, {missing}, missing, {}},
        {"empty version", emptyVersion, {"silent"}, {missing}, missing, {}},
        {"4.22.1", v4221, {"silent"}, {mismatch("4.22.1")}, mismatch("4.22.1"), {}},
        {"4.2", v42, {"unattended"}, {mismatch("4.2")}, "Current Version: 4.2", {}},
        {"04.22", v0422, {}, {mismatch("04.22")}, mismatch("04.22"), {}},
        {"neither, interactive", neither, {}, {kFailed}, kFailed, {}},
        // Nothing to install: the services are left alone.
        {"neither, silent", neither, {"silent"}, {}, kFailed, {}},
        {"already installed, silent", installed, {"silent"}, {}, alreadyInstalled, {}},
        {"already installed, interactive", installed, {}, {alreadyInstalled}, alreadyInstalled, {}},
        {"agent already installed, silent", installedAgent, {"silent"}, {}, agentAlreadyInstalled, {}},
    };
    // Reset before each case, so fake state, services or dialogs left by the previous case cannot
    // carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(c.setup);
        EXPECT_EQ(Run(c.words), kInstallFailed);
        EXPECT_EQ(DialogTexts(), c.dialogs);
        // Every dialog a refusal shows is an error-icon box with the fixed caption.
        for (const fake::Dialog& d : fake::Dialogs()) {
            EXPECT_EQ(d.caption, kCaption);
            EXPECT_EQ(d.type, static_cast<unsigned>(OS_MB_ICONERROR));
        }
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
        EXPECT_EQ(fake::ServiceState("QRBSERVER"), static_cast<OsDword>(OS_SERVICE_RUNNING));
        EXPECT_TRUE(fake::StartedProcesses().empty());
    }
}

// The Root value is checked before the version line is logged. A missing or empty Root ends the
// run silently, with one log line and nothing on disk changed.
TEST_F(RunSequenceTest, MissingOrEmptyRootEndsWithOneLogLineAndNoDialog)
{
    // An empty root would put the product's files relative to the package folder.
    for (const char* root : {static_cast<const char*>(nullptr), ""}) {
        // Here root is non-null only for the empty string, so a non-null pointer means the empty
        // Root case.
        SCOPED_TRACE(root ? "empty Root" : "no Root");
        fake::Reset();
        // The machine is built by hand instead of through Prepare so that Root can be left out. It
        // is otherwise complete: version 4.22, the Server role, and a 6231 SMBIOS table with its
        // ini in the package, so the machine-type step would have copied a file had the run got
        // that far.
        fake::SetString("SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Version", "4.22");
        fake::SetString("SOFTWARE\\Lumeris\\Korvane\\CurrentVersion", "Server", "1");
        if (root) fake::SetString("SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Root", root);
        fake::AddFile("C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini");
        fake::SetSmbiosTables({SmbiosTable("Maker", "6231")});
        EXPECT_EQ(Run({"silent"}), kInstallFailed);
        EXPECT_TRUE(fake::Dialogs().empty());
        EXPECT_TRUE(Logged("Failed to find Korvane root directory"));
        // The version line is never logged, which shows the Root check comes before the version is
        // read or reported.
        EXPECT_FALSE(Logged("Current Version: 4.22"));
        EXPECT_TRUE(fake::StartedProcesses().empty());
        // Neither a delayed delete nor a copy was made: the machine-type step was not reached.
        EXPECT_TRUE(fake::DelayedDeletes().empty());
        EXPECT_TRUE(fake::Copies().empty());
    }
}

// Registry values whose mere presence matters still count when they are long or not strings.
TEST_F(RunSequenceTest, ValuesTestedForPresenceCountWhateverTheirLengthAndType)
{
    // Each of the values set below is 300 characters long, and one case uses 2000 bytes of binary
    // data.
    const std::string kLong(300, 'v');
    const char* kRoles = "SOFTWARE\\Lumeris\\Korvane\\CurrentVersion";
    const char* kPatch = "SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2";
    MachineSetup server, agent;
    agent.server = false;
    struct Case {
        const char* label;
        MachineSetup setup;
        // Runs after Prepare, so it adds or replaces a value on top of the prepared registry.
        std::function<void()> value;
        int exitCode;
        std::vector<std::string> programs;
    };
    // A qxFix value under the patch key marks the patch installed whatever its type or size, so
    // the run is refused and starts nothing. Long Server or Agent values still decide the role. A
    // long LocalPackage path in the 64-bit view still triggers the removal through msiexec first.
    const Case cases[] = {
        {"300-character qxFix: already installed",
         server,
         [&] { fake::SetString(kPatch, "qxFix", kLong); },
         kInstallFailed,
         {}},
        {"qxFix of 2000 raw bytes: already installed",
         server,
         [&] { fake::SetValue(kPatch, "qxFix", OS_REG_BINARY, std::vector<uint8_t>(2000, 'q')); },
         kInstallFailed,
         {}},
        {"300-character Server: a server",
         server,
         [&] { fake::SetString(kRoles, "Server", kLong); },
         kInstallSucceeded,
         {kExtraFix, kServerSetup}},
        {"300-character Agent alone: an agent",
         agent,
         [&] { fake::SetString(kRoles, "Agent", kLong); },
         kInstallSucceeded,
         {kAgentSetup}},
        {"300-character LocalPackage: the prior fix is removed",
         server,
         [&] { fake::SetString(kPriorFixRecord, "LocalPackage", "C:\\" + kLong, fake::View64); },
         kInstallSucceeded,
         {kMsiexec, kExtraFix, kServerSetup}},
    };
    // Every case runs silently, and the started programs, in order, are what tell the outcomes
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(c.setup);
        c.value();
        EXPECT_EQ(Run({"silent"}), c.exitCode);
        EXPECT_EQ(Programs(), c.programs);
    }
}

// Paths under the Windows directory come from what the system reports, never from the windir
// environment variable.
TEST_F(RunSequenceTest, TheWindowsDirectoryIsTheOneTheSystemReportsWhateverTheEnvironmentSays)
{
    MachineSetup setup;
    setup.priorFix = true;
    Prepare(setup);
    // The system reports D:\WINNT, and msiexec exists there.
    fake::SetWindowsDirectory("D:\\WINNT");
    fake::AddProgram("D:\\WINNT\\system32\\msiexec.exe");
    // Programs planted where the environment's windir would lead: to its value, or, were it missing,
    // to "%windir%" left as it stands, below the package folder.
    fake::SetEnvironment("windir", "C:\\pkg\\planted");
    // If either decoy were started, Programs()[0] below would be its path and the check would
    // fail.
    fake::AddProgram("C:\\pkg\\planted\\system32\\msiexec.exe");
    fake::AddProgram("C:\\pkg\\%windir%\\system32\\msiexec.exe");
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    ASSERT_EQ(Programs().size(), 3u);
    EXPECT_EQ(Programs()[0], "D:\\WINNT\\system32\\msiexec.exe");
    // The removal command is built from the reported directory, and so is the setup's /L+ log
    // path.
    EXPECT_EQ(fake::StartedProcesses()[0].commandLine,
              "\"D:\\WINNT\\system32\\msiexec\" /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn REBOOT=ReallySuppress");
    EXPECT_NE(fake::StartedProcesses()[2].commandLine.find("/L+ D:\\WINNT\\kvn4.22.00pf2.log "), std::string::npos);
    // The installer's own log, tarsenel_4.22.00pf2.log, also lives in the reported Windows
    // directory.
    EXPECT_TRUE(Holds(LogMessages("D:\\WINNT\\tarsenel_4.22.00pf2.log"), "Uninstalled prior eFix successfully"));
}

// A disk that fills after the first log line does not change the outcome; the run still installs
// and exits with success.
TEST_F(RunSequenceTest, ALineCutShortAfterTheFirstLeavesTheExitCodeAsItWas)
{
    Prepare(MachineSetup{});
    ASSERT_EQ(Run({"silent"}), kInstallSucceeded);
    // The first run is a reference that records the full log a normal run writes.
    const std::string log = fake::FileContent(kInstallerLog);
    // The first line's length including its CRLF. For a 60-character first line this is 62, so the
    // limit set below is 72: the whole first line plus 10 bytes of the second.
    const size_t firstLine = log.find("\r\n") + 2;
    // The same run on a disk with room for its first line and part of the second.
    fake::Reset();
    Prepare(MachineSetup{});
    // The fake disk then holds exactly firstLine + 10 more bytes of log.
    fake::SetFreeDiskSpace(firstLine + 10);
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kServerSetup}));
    // The log is cut at the byte where space ran out, not at a line boundary, and nothing after it
    // is written.
    EXPECT_EQ(fake::FileContent(kInstallerLog), log.substr(0, firstLine + 10));
}

// A service that will not stop ends the run before any program starts. Only what was actually
// stopped is started again.
TEST_F(RunSequenceTest, ServiceThatWillNotStopEndsTheRunAndWhatWasStoppedStartsAgain)
{
    struct Case {
        const char* label;
        const char* refusing;
        std::vector<std::string> requests;
        const char* logged;
    };
    const char* supportNotStopped = "Failed to stop the Zentrik Korvane Support Program service successfully";
    const char* serverNotStopped = "Failed to stop the Zentrik Korvane Server Program service successfully";
    // If the support service refuses, it is the first stop, so nothing else is requested. If the
    // server service refuses, the support service has already stopped, so it is started again; the
    // server service never stopped and is left alone.
    const Case cases[] = {
        {"support service", "QRBIPC", {"stop QRBIPC"}, supportNotStopped},
        {"server service", "QRBSERVER", {"stop QRBIPC", "stop QRBSERVER", "start QRBIPC"}, serverNotStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(MachineSetup{});
        // AddService replaces the prepared service of that name with one that refuses every stop
        // request.
        fake::ServiceSetup refusing;
        refusing.refuseStop = true;
        fake::AddService(c.refusing, refusing);
        EXPECT_EQ(Run({"silent"}), kInstallFailed);
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Logged(kFailed));
        // In both cases QRBIPC ends running, either because it never stopped or because it was
        // started again.
        EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
        EXPECT_TRUE(fake::StartedProcesses().empty());
    }
}

// A failing run starts again only the services it stopped itself. A successful run starts the
// support service and leaves the server service stopped.
TEST_F(RunSequenceTest, FailedRunStartsAgainExactlyTheServicesItStopped)
{
    // kAbsent, 0, is what ServiceState gives for a service that is not installed; the "not there"
    // cases use it as the starting state.
    const OsDword kRunning = OS_SERVICE_RUNNING, kStopped = OS_SERVICE_STOPPED, kAbsent = 0;
    struct Case {
        const char* label;
        OsDword support, server; // as the run finds them
        OsDword setupExit;
        bool supportWillNotStart;
        int exit;
        OsDword supportAfter, serverAfter;
    };
    // clang-format off
    const Case cases[] = {
        {"setup fails, both running",           kRunning, kRunning, kInstallerFatalError, false,
                                                kInstallFailed,    kRunning, kRunning},
        {"setup fails, server not there",       kRunning, kAbsent,  kInstallerFatalError, false,
                                                kInstallFailed,    kRunning, kAbsent},
        {"setup fails, server stopped",         kRunning, kStopped, kInstallerFatalError, false,
                                                kInstallFailed,    kRunning, kStopped},
        {"setup fails, support stopped",        kStopped, kRunning, kInstallerFatalError, false,
                                                kInstallFailed,    kStopped, kRunning},
        {"setup fails, support will not start", kRunning, kRunning, kInstallerFatalError, true,
                                                kInstallFailed,    kStopped, kRunning},
        {"success, support will not start",     kRunning, kRunning, kInstallerSuccess,    true,
                                                kInstallFailed,    kStopped, kRunning},
        // A run that works starts the support service whatever its state, and never the server service.
        {"success, support stopped",            kStopped, kRunning, kInstallerSuccess,    false,
                                                kInstallSucceeded, kRunning, kStopped},
        {"success, server not there",           kRunning, kAbsent,  kInstallerSuccess,    false,
                                                kInstallSucceeded, kRunning, kAbsent},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        MachineSetup setup;
        setup.supportState = c.support;
        setup.serverState = c.server;
        Prepare(setup);
        // The server setup's exit code decides whether the run counts as failed.
        fake::AddProgram(kServerSetup, c.setupExit);
        // The refusing service replaces QRBIPC while keeping the case's starting state for
        // QRBSERVER.
        if (c.supportWillNotStart) {
            fake::ServiceSetup refusing;
            refusing.refuseStart = true;
            fake::AddService("QRBIPC", refusing);
        }
        EXPECT_EQ(Run({"silent"}), c.exit);
        EXPECT_EQ(fake::ServiceState("QRBIPC"), c.supportAfter);
        EXPECT_EQ(fake::ServiceState("QRBSERVER"), c.serverAfter);
        EXPECT_TRUE(fake::Dialogs().empty());
        if (c.supportWillNotStart) {
            EXPECT_TRUE(Logged("Failed to start the Zentrik Korvane Support Program service successfully"));
            EXPECT_TRUE(Logged("Exiting with code 1"));
        }
        // The server service is restarted, and says so, only when it was found running; that
        // happens only on failing runs here.
        if (c.server == kRunning && c.serverAfter == kRunning)
            EXPECT_TRUE(Logged("Successfully started the Zentrik Korvane Server Program service"));
    }
}

// A stop whose result cannot be confirmed is treated as a failed stop. The support service is
// still started again, and no program runs.
TEST_F(RunSequenceTest, SupportServiceThatTookTheStopButCannotBeQueriedIsStartedAgain)
{
    Prepare(MachineSetup{});
    // This query is the one after the stop request, so the service really did stop in the fake,
    // yet the run cannot see that.
    fake::Fail("OsQueryServiceStatus", OS_ERROR_ACCESS_DENIED, 1); // the query right after the stop request
    EXPECT_EQ(Run({"silent"}), kInstallFailed);
    EXPECT_TRUE(Logged("Failed to stop the Zentrik Korvane Support Program service successfully"));
    // The start request brings QRBIPC back to running, as checked next.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"stop QRBIPC", "start QRBIPC"}));
    EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
    EXPECT_TRUE(fake::StartedProcesses().empty());
}

// A prior fix that cannot be removed ends the run before any service request. Exit codes 1605
// (nothing to remove) and 3010 (restart needed) count as a successful removal.
TEST_F(RunSequenceTest, PriorFixRemovalThatFailsEndsTheRun)
{
    const char* problem = "ERROR: There was a problem with uninstalling a previous eFix, installation aborted.";
    struct Case {
        const char* label;
        bool msiexecPresent;
        OsDword exitCode;
        std::vector<std::string> words;
        int exit;
        size_t dialogs; // RunProcess's own box counts too
    };
    // clang-format off
    const Case cases[] = {
        {"not started, interactive",      false, kInstallerSuccess,        {},         kInstallFailed,    2},
        {"not started, silent",           false, kInstallerSuccess,        {"silent"}, kInstallFailed,    1},
        {"exit 1603, silent",             true,  kInstallerFatalError,     {"silent"}, kInstallFailed,    0},
        {"exit 1603, interactive",        true,  kInstallerFatalError,     {},         kInstallFailed,    1},
        {"exit 1605 (nothing to remove)", true,  kInstallerUnknownProduct, {"silent"}, kInstallSucceeded, 0},
        {"exit 3010",                     true,  kInstallerRebootRequired, {"silent"}, kInstallSucceeded, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        MachineSetup setup;
        setup.priorFix = true;
        Prepare(setup);
        // msiexec's exit code for the removal; the later programs keep the exit codes Prepare gave
        // them.
        fake::AddProgram(kMsiexec, c.exitCode);
        // With no skip count the first process start fails, and on a machine with a prior fix that
        // start is msiexec's.
        if (!c.msiexecPresent) fake::Fail("OsCreateProcess", 2);
        EXPECT_EQ(Run(c.words), c.exit);
        EXPECT_EQ(fake::Dialogs().size(), c.dialogs);
        if (c.exit == kInstallFailed) {
            EXPECT_TRUE(Logged(problem));
            // No service was touched, so the services are still as the run found them.
            EXPECT_TRUE(fake::ServiceRequests().empty());
        }
        if (c.exitCode == kInstallerFatalError) EXPECT_TRUE(Logged("msiexec failed with exit code 1603"));
    }
}

// The extra fix runs before the setup. Either one failing fails the run, and restart codes from
// the setup count as success.
TEST_F(RunSequenceTest, ExtraFixAndSetupResultsDecideTheExitCode)
{
    struct Case {
        const char* label;
        OsDword extraFixExit;
        bool extraFixStarts;
        OsDword setupExit;
        bool setupStarts;
        std::vector<std::string> words;
        int exit;
        std::vector<std::string> dialogs;
        std::vector<std::string> logged;
        bool setupRuns;
    };
    // RunProcess's own box, in every mode, when the program could not be started.
    const std::string extraFixNotCreated = "Failed to create process for \"C:\\pkg\\QF51730b.exe\" -s -a -s";
    const std::string setupNotCreated = "Failed to create process for \"C:\\pkg\\kvn4.22.00pf2Server.exe\" -SMS "
                                        "/V\"/qn REBOOT=ReallySuppress /L+ C:\\WINDOWS\\kvn4.22.00pf2.log QXFIX=1\"";
    const std::string setupFailed = "kvn4.22.00pf2Server.exe failed with exit code 1603";
    const std::string extraFixExit5 = "QF51730b.exe failed with exit code 5";
    const std::string extraFixFailed = "ERROR: Installation of kvn4.22.00pf2 efix failed.";
    const std::string setupSucceeded = "kvn4.22.00pf2Server.exe succeeded with exit code 0";
    // Both restart codes yield a success line with the restart note, and the run still exits with
    // kInstallSucceeded.
    auto restartNeeded = [](int code) {
        return "kvn4.22.00pf2Server.exe succeeded with exit code " + std::to_string(code) +
               "; a restart is needed to complete the installation";
    };
    // Exit code 5 from the extra fix fails the run before the setup, and only the interactive case
    // shows its dialog. A program that cannot be created shows RunProcess's box even in a silent
    // run.
    const Case cases[] = {
        // clang-format off
        {"all good",                     kInstallerSuccess, true,  kInstallerSuccess,         true,  {"silent"},
         kInstallSucceeded, {}, {setupSucceeded, "Exiting with code 0"}, true},
        {"setup asks for a restart",     kInstallerSuccess, true,  kInstallerRebootRequired,  true,  {"silent"},
         kInstallSucceeded, {}, {restartNeeded(kInstallerRebootRequired)}, true},
        {"setup restarts",               kInstallerSuccess, true,  kInstallerRebootInitiated, true,  {"silent"},
         kInstallSucceeded, {}, {restartNeeded(kInstallerRebootInitiated)}, true},
        {"setup fails, silent",          kInstallerSuccess, true,  kInstallerFatalError,      true,  {"silent"},
         kInstallFailed, {}, {setupFailed, kFailed, "Exiting with code 1"}, true},
        {"setup fails, interactive",     kInstallerSuccess, true,  kInstallerFatalError,      true,  {},
         kInstallFailed, {kFailed}, {setupFailed, kFailed}, true},
        // A failing extra fix ends the run before the setup: the patch is not installed, so a retry
        // runs both.
        {"extra fix fails",              5,                 true,  kInstallerSuccess,         true,  {"silent"},
         kInstallFailed, {}, {extraFixExit5, extraFixFailed}, false},
        {"extra fix fails, interactive", 5,                 true,  kInstallerSuccess,         true,  {},
         kInstallFailed, {extraFixFailed}, {}, false},
        {"extra fix will not start",     kInstallerSuccess, false, kInstallerSuccess,         true,  {"silent"},
         kInstallFailed, {extraFixNotCreated}, {extraFixFailed}, false},
        {"setup will not start, silent", kInstallerSuccess, true,  kInstallerSuccess,         false, {"silent"},
         kInstallFailed, {setupNotCreated}, {kFailed}, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(MachineSetup{});
        fake::AddProgram(kExtraFix, c.extraFixExit);
        fake::AddProgram(kServerSetup, c.setupExit);
        // Without a skip count the first creation, the extra fix's, fails.
        if (!c.extraFixStarts) fake::Fail("OsCreateProcess", 2);
        // A skip of 1 lets the extra fix start, so the failure lands on the second creation, the
        // setup's.
        if (!c.setupStarts) fake::Fail("OsCreateProcess", 2, 1);
        EXPECT_EQ(Run(c.words), c.exit);
        EXPECT_EQ(DialogTexts(), c.dialogs);
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Logged(line)) << line;
        // The setup counts as started when it is the last program recorded.
        bool setupStarted = !Programs().empty() && Programs().back() == kServerSetup;
        // The setup starts only when the extra fix did not end the run first and its own creation
        // works.
        EXPECT_EQ(setupStarted, c.setupRuns && c.setupStarts);
        EXPECT_EQ(fake::ServiceState("QRBIPC"), static_cast<OsDword>(OS_SERVICE_RUNNING));
        // A run that fails before the setup leaves the server service as it found it.
        if (!c.setupRuns) EXPECT_EQ(fake::ServiceState("QRBSERVER"), static_cast<OsDword>(OS_SERVICE_RUNNING));
    }
}

// A wait that fails, or an exit code that cannot be read, says nothing of how the setup ended: its code
// is then unknown (4294967295), never success, and the run fails as after a setup that failed.
TEST_F(RunSequenceTest, SetupWhoseEndCannotBeToldFailsTheRun)
{
    // failing names the fake call, and one call of it goes through before the failure so that the
    // extra fix's wait and exit code are read normally.
    const struct {
        const char* label;
        const char* failing; // the setup's call that fails; the extra fix's, which come first, work
    } cases[] = {
        {"the wait for the setup fails", "OsWaitForSingleObject"},
        {"the setup's exit code cannot be read", "OsGetExitCodeProcess"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(MachineSetup{});
        fake::Fail(c.failing, OS_ERROR_ACCESS_DENIED, 1);
        EXPECT_EQ(Run({"silent"}), kInstallFailed);
        // Both programs were started; only the setup's end could not be read.
        EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kServerSetup}));
        EXPECT_TRUE(Logged("kvn4.22.00pf2Server.exe failed with exit code 4294967295"));
        EXPECT_FALSE(Logged("kvn4.22.00pf2Server.exe succeeded with exit code 0"));
        // A failed run leaves the services as it found them.
        EXPECT_EQ(Requests(),
                  (std::vector<std::string>{"stop QRBIPC", "stop QRBSERVER", "start QRBIPC", "start QRBSERVER"}));
        // The process handles are closed even when the wait or the exit code read fails.
        EXPECT_EQ(fake::OpenHandleCount(), 0);
        EXPECT_TRUE(fake::Dialogs().empty());
    }
}

// The machine type comes from the SMBIOS product name. Only the listed types 6231 and 5917 get a
// copied ini and a delayed delete, both under the short-form root.
TEST_F(RunSequenceTest, ListedMachineTypesGetTheirFilesFromTheShortRoot)
{
    struct Case {
        const char* product;
        const char* machineType;
        bool touched;
    };
    // clang-format off
    const Case cases[] = {
        {"Server X1 -[6231ABC]-", "6231", true},
        {"-[5917]-",              "5917", true},
        {"",                      "0000", false},
        {"Server X9 -[1234]-",    "1234", false},
        {"Server -[623",          "Serv", false}, // "-[" without "]-"
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("product name \"") + c.product + "\"");
        fake::Reset();
        MachineSetup setup;
        setup.product = c.product;
        Prepare(setup);
        // Both type inis sit in the package. The installed ini holds "old" so that the copy can be
        // seen to replace it.
        fake::AddFile("C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini", "6231 settings");
        fake::AddFile("C:\\pkg\\cimom\\bin\\5917\\qpmreg.ini", "5917 settings");
        fake::AddFile(std::string(kRoot) + "\\cimom\\bin\\qpmreg.ini", "old");
        ASSERT_EQ(Run({"silent"}), kInstallSucceeded);
        EXPECT_TRUE(Logged(c.product[0] ? "Manufacturer: Maker" : "Manufacturer: ")); // no tables without a product
        EXPECT_TRUE(Logged("ProductName: " + std::string(c.product)));
        EXPECT_TRUE(Logged("Model: " + std::string(c.machineType)));
        if (!c.touched) {
            EXPECT_TRUE(fake::DelayedDeletes().empty());
            EXPECT_TRUE(fake::Copies().empty());
            continue;
        }
        const std::string type = c.machineType;
        // Health.dat under the short root is scheduled for deletion at the next restart, not
        // deleted now.
        EXPECT_EQ(fake::DelayedDeletes(), std::vector<std::string>{"C:\\PROGRA~1\\Korvane\\Data\\Health.dat"});
        EXPECT_TRUE(Logged("Marked locked file C:\\PROGRA~1\\Korvane\\Data\\Health.dat for deletion"));
        ASSERT_EQ(fake::Copies().size(), 1u);
        // The copy goes from the package folder for the type to the short root, and the installed
        // ini takes the package's content.
        EXPECT_EQ(fake::Copies()[0].from, "C:\\pkg\\cimom\\bin\\" + type + "\\qpmreg.ini");
        EXPECT_EQ(fake::Copies()[0].to, "C:\\PROGRA~1\\Korvane\\cimom\\bin\\qpmreg.ini");
        EXPECT_EQ(fake::FileContent(std::string(kRoot) + "\\cimom\\bin\\qpmreg.ini"), type + " settings");
    }
}

// When the delayed delete cannot be registered, the run exits with kInstallMachineTypeStepFailed,
// yet the setup was still started.
TEST_F(RunSequenceTest, HealthDataThatCannotBeScheduledGivesMinusOne)
{
    MachineSetup setup;
    setup.product = "x -[6231]-";
    Prepare(setup);
    fake::Fail("OsMoveFileEx", 5);
    EXPECT_EQ(Run({"silent"}), kInstallMachineTypeStepFailed);
    EXPECT_TRUE(Logged("Unable to register locked file C:\\PROGRA~1\\Korvane\\Data\\Health.dat for deletion"));
    EXPECT_EQ(Programs().back(), kServerSetup);
}

// When the short form cannot be had, paths use the long root C:\Program Files as it stands.
TEST_F(RunSequenceTest, WithoutAShortFormTheLongRootServes)
{
    MachineSetup setup;
    setup.product = "x -[6231]-";
    Prepare(setup);
    fake::Fail("OsGetShortPathName", 2);
    fake::AddFile("C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini");
    // The copy target must exist under the long root, since nothing is found under the short one.
    fake::AddDirectory(std::string(kRoot) + "\\cimom\\bin");
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    EXPECT_EQ(fake::DelayedDeletes(), std::vector<std::string>{"C:\\Program Files\\Korvane\\Data\\Health.dat"});
}

// The prior fix counts only when the Windows Installer record is in the 64-bit view and has a
// LocalPackage value.
TEST_F(RunSequenceTest, PriorFixIsFoundWhereTheWindowsInstallerRecordsIt)
{
    struct Case {
        const char* label;
        fake::View view; // where the record is
        const char* value;
        bool removed;
    };
    // A 32-bit view record, or a 64-bit record with only InstallDate, is ignored. The run then
    // installs without removing anything.
    const Case cases[] = {
        {"recorded in the 64-bit view", fake::View64, "LocalPackage", true},
        {"a record in the 32-bit view is not the Windows Installer's", fake::View32, "LocalPackage", false},
        {"a record without its package", fake::View64, "InstallDate", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(MachineSetup{});
        fake::SetString(kPriorFixRecord, c.value, "C:\\WINDOWS\\Installer\\1a2b3c.msi", c.view);
        EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
        EXPECT_EQ(Logged("Removing prior eFix"), c.removed);
        // When the removal happens, msiexec is the first program started.
        EXPECT_EQ(!Programs().empty() && Programs()[0] == kMsiexec, c.removed);
        // Every registry key opened while searching for the record has been closed again.
        EXPECT_EQ(fake::OpenKeyCount(), 0);
    }
}

// Each service outcome has its own log line, and none of them except a failed start of the support
// service changes whether the run succeeds.
TEST_F(RunSequenceTest, ServiceLinesSayWhatBecameOfEachService)
{
    const OsDword kRunning = OS_SERVICE_RUNNING, kAbsent = 0;
    struct Case {
        const char* label;
        // kAbsent, 0, means the service is not installed.
        OsDword support, server;  // as the run finds them: running, or not installed
        bool supportStaysPending; // the support service takes the stop but never gets there
        bool supportStartsSlowly; // ... or takes the start but never gets there
        bool managerWillNotClose; // the manager's handle will not close after the support service's stop
        int exit;
        std::vector<std::string> logged, notLogged;
    };
    const std::string supportStopped = "Successfully stopped the Zentrik Korvane Support Program service";
    const std::string supportStopping =
        "The Zentrik Korvane Support Program service has not stopped yet; the installation goes on";
    const std::string supportStarted = "Successfully started the Zentrik Korvane Support Program service";
    const std::string supportStarting = "The Zentrik Korvane Support Program service has not started yet";
    const std::string supportNotStarted = "Failed to start the Zentrik Korvane Support Program service successfully";
    const std::string supportNotOpened =
        "The Zentrik Korvane Support Program service could not be opened; the installation goes on";
    const std::string supportNotOpenedAtStart = "The Zentrik Korvane Support Program service could not be opened";
    const std::string serverStopped = "Successfully stopped the Zentrik Korvane Server Program service";
    const std::string serverNotOpened =
        "The Zentrik Korvane Server Program service could not be opened; the installation goes on";
    const std::string managerNotClosed = "Failed to close a handle to the SC Manager Database";
    // A stop still pending when the setup ends makes the later start fail, so the run fails. A
    // start still pending after the setup is logged as such and the run succeeds. A missing
    // service is logged as not opened at both stop and start, and the run goes on.
    const Case cases[] = {
        // clang-format off
        {"both stop and the support service starts", kRunning, kRunning, false, false, false, kInstallSucceeded,
         {supportStopped, serverStopped, supportStarted}, {supportStopping, serverNotOpened}},
        // Still stopping when the setup is done, it cannot take the start: the run fails, and says so.
        {"support service still stopping",           kRunning, kRunning, true,  false, false, kInstallFailed,
         {supportStopping, serverStopped, supportNotStarted}, {supportStopped}},
        {"support service still starting",           kRunning, kRunning, false, true,  false, kInstallSucceeded,
         {supportStopped, supportStarting}, {supportStarted}},
        {"server service not installed",             kRunning, kAbsent,  false, false, false, kInstallSucceeded,
         {supportStopped, serverNotOpened}, {serverStopped}},
        {"support service not installed",            kAbsent,  kRunning, false, false, false, kInstallSucceeded,
         {supportNotOpened, serverStopped, supportNotOpenedAtStart}, {supportStopped, supportStarted}},
        // The stop did its work: a manager handle that will not close is no service that could not be opened.
        {"manager handle not closed after a stop",   kRunning, kRunning, false, false, true,  kInstallSucceeded,
         {supportStopped, managerNotClosed, serverStopped, supportStarted}, {supportNotOpened}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        MachineSetup setup;
        setup.supportState = c.support;
        setup.serverState = c.server;
        Prepare(setup);
        // One setup object serves both slow cases; no case sets both flags, so changing its state
        // for the second one cannot affect the first.
        fake::ServiceSetup slow;
        slow.pendingMs = fake::kNever;
        if (c.supportStaysPending) fake::AddService("QRBIPC", slow);
        if (c.supportStartsSlowly) {
            // Starting stopped, the never-ending pending state applies to the start instead of the
            // stop.
            slow.state = OS_SERVICE_STOPPED;
            fake::AddService("QRBIPC", slow);
        }
        // The second close of a service-manager handle fails, which comes after the support
        // service's stop. The run reports the close failure separately from an unopened service.
        if (c.managerWillNotClose) fake::Fail("OsCloseServiceHandle", OS_ERROR_INVALID_HANDLE, 1);
        // The run goes on to the setup whatever became of the services.
        EXPECT_EQ(Run({"silent"}), c.exit);
        // In every case the setup was the last program started.
        EXPECT_EQ(Programs().back(), kServerSetup);
        for (const std::string& line : c.logged)
            EXPECT_TRUE(Logged(line)) << line;
        for (const std::string& line : c.notLogged)
            EXPECT_FALSE(Logged(line)) << line;
    }
}

// When the machine-type ini cannot be copied, the run exits with kInstallMachineTypeStepFailed,
// unless the run already failed, in which case kInstallFailed stands.
TEST_F(RunSequenceTest, MachineTypeIniThatCannotBeCopiedGivesMinusOneUnlessTheRunFailed)
{
    struct Case {
        const char* label;
        bool sourceThere;
        bool extraFixStarts;
        int exit;
    };
    // The copy fails both when the package has no 6231 ini and when the target cinom bin folder is
    // not there.
    const Case cases[] = {
        {"ini missing from the package", false, true, kInstallMachineTypeStepFailed},
        {"ini missing, and the extra fix failed too", false, false, kInstallFailed},
        {"target directory missing", true, true, kInstallMachineTypeStepFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        MachineSetup setup;
        setup.product = "x -[6231]-";
        Prepare(setup);
        if (c.sourceThere) fake::AddFile("C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini");
        // The first process creation fails, so the extra fix never starts.
        if (!c.extraFixStarts) fake::Fail("OsCreateProcess", 2);
        EXPECT_EQ(Run({"silent"}), c.exit);
        // Both the copy attempt and the Health.dat scheduling happen even in the case whose extra
        // fix did not start.
        EXPECT_TRUE(Logged("Unable to copy C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini to "
                           "C:\\PROGRA~1\\Korvane\\cimom\\bin\\qpmreg.ini"));
        EXPECT_TRUE(Logged("Marked locked file C:\\PROGRA~1\\Korvane\\Data\\Health.dat for deletion"));
        // The extra fix that will not start ends the run before the setup.
        const std::vector<std::string> programs =
            c.extraFixStarts ? std::vector<std::string>{kExtraFix, kServerSetup} : std::vector<std::string>{};
        EXPECT_EQ(Programs(), programs);
    }
}

// Whatever refuses the run is found before anything on the machine changes: no program started, no
// service touched, so a retry later finds the machine as it was.
TEST_F(RunSequenceTest, RefusalsChangeNothingAndTellTheirReason)
{
    const std::string neitherLine = "Neither the value Server nor the value Agent is in "
                                    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion";
    const std::string anotherRun =
        "ERROR: Another run of the kvn4.22.00pf2 installer is in progress.  Installation aborted.";
    const std::string busy =
        "ERROR: The Windows Installer was busy with another installation for 5 minutes.  Installation aborted.";
    auto missing = [](const char* path) {
        return std::string("ERROR: The patch package is missing ") + path + ".  Installation aborted.";
    };
    // Each fault is one reason to refuse. Every case is run silently and interactively, then again
    // with msiexitcodes.
    enum Fault { kNeither, kNoSetup, kNoAgentSetup, kNoExtraFix, kSetupIsAFolder, kAnotherRun, kInstallerBusy };
    struct Case {
        const char* label;
        Fault fault;
        std::string logged;
        int msiExitCode;
    };
    // With msiexitcodes, a missing role gives not-applicable, a missing package file gives fatal
    // error, and a held mutex gives another-installation.
    const Case cases[] = {
        {"neither Server nor Agent", kNeither, neitherLine, kInstallerNotApplicable},
        {"server setup missing", kNoSetup, missing(kServerSetup), kInstallerFatalError},
        {"agent setup missing", kNoAgentSetup, missing(kAgentSetup), kInstallerFatalError},
        {"extra fix missing on a server", kNoExtraFix, missing(kExtraFix), kInstallerFatalError},
        {"a folder by the setup's name", kSetupIsAFolder, missing(kServerSetup), kInstallerFatalError},
        {"another run of the installer", kAnotherRun, anotherRun, kInstallerAnotherInstallation},
        {"the Windows Installer busy for good", kInstallerBusy, busy, kInstallerAnotherInstallation},
    };
    for (const Case& c : cases) {
        for (bool interactive : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (interactive ? ", interactive" : ", silent"));
            fake::Reset();
            MachineSetup setup;
            // kNeither clears both roles, kNoAgentSetup makes an agent, and every other fault
            // keeps the default server.
            setup.server = c.fault != kNeither && c.fault != kNoAgentSetup;
            setup.agent = c.fault == kNoAgentSetup;
            setup.priorFix = true;
            Prepare(setup);
            // The first file check is the setup's.
            if (c.fault == kNoSetup || c.fault == kSetupIsAFolder) fake::Fail("OsGetFileAttributes", 2);
            // A folder named like the setup file makes the path exist, yet the setup still counts
            // as missing.
            if (c.fault == kSetupIsAFolder) fake::AddDirectory("C:\\pkg\\kvn4.22.00pf2Server.exe\\x");
            if (c.fault == kNoAgentSetup) fake::Fail("OsGetFileAttributes", 2);
            // A skip of 1 passes the setup's check, so the second check, the extra fix's, fails.
            if (c.fault == kNoExtraFix) fake::Fail("OsGetFileAttributes", 2, 1);
            // Holding the installer's own mutex stands for a second run; holding the Windows
            // Installer's global mutex with no release time keeps it busy past the wait limit.
            if (c.fault == kAnotherRun) fake::HoldMutex(INSTALLER_RUN_MUTEX);
            if (c.fault == kInstallerBusy) fake::HoldMutex("Global\\_MSIExecute");
            // "noreboot" leaves the run interactive, so dialogs are shown.
            std::vector<std::string> words = {interactive ? "noreboot" : "silent"};
            EXPECT_EQ(Run(words), kInstallFailed);
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
            EXPECT_TRUE(fake::StartedProcesses().empty());
            EXPECT_TRUE(fake::ServiceRequests().empty());
            // In an interactive run the reason is shown too, as the "already installed" refusal is.
            std::vector<std::string> dialogs;
            // Only the missing-role refusal shows the general failure text instead of its log
            // line.
            if (interactive) dialogs.push_back(c.fault == kNeither ? kFailed : c.logged);
            EXPECT_EQ(DialogTexts(), dialogs);
            for (const fake::Dialog& d : fake::Dialogs())
                EXPECT_EQ(d.caption, kCaption);

            // The same fault is set up again on a fresh machine for the msiexitcodes run.
            fake::Reset();
            Prepare(setup);
            if (c.fault == kNoSetup || c.fault == kSetupIsAFolder || c.fault == kNoAgentSetup)
                fake::Fail("OsGetFileAttributes", 2);
            if (c.fault == kNoExtraFix) fake::Fail("OsGetFileAttributes", 2, 1);
            if (c.fault == kAnotherRun) fake::HoldMutex(INSTALLER_RUN_MUTEX);
            if (c.fault == kInstallerBusy) fake::HoldMutex("Global\\_MSIExecute");
            // Added after the mode word, msiexitcodes still takes effect.
            words.push_back("msiexitcodes");
            EXPECT_EQ(Run(words), c.msiExitCode);
        }
    }
}

// A Windows Installer busy for a short time only delays the run.
TEST_F(RunSequenceTest, ARunWaitsForTheWindowsInstallerToFinishAnotherInstallation)
{
    Prepare(MachineSetup{});
    // The mutex is held for 3500 ms and then let go.
    fake::HoldMutex("Global\\_MSIExecute", 3500);
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    EXPECT_TRUE(Logged("The Windows Installer is busy with another installation; waiting up to 5 minutes for it to "
                       "finish"));
    EXPECT_TRUE(Logged("The Windows Installer is free; the installation goes on"));
    // Checked once a second until it was gone; nothing changed meanwhile.
    EXPECT_EQ(fake::Sleeps().size() >= 4 ? std::vector<OsDword>(fake::Sleeps().begin(), fake::Sleeps().begin() + 4)
                                         : fake::Sleeps(),
              (std::vector<OsDword>{1000, 1000, 1000, 1000}));
    EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kServerSetup}));
}

// The wait ends after exactly the limit even when the tick count wraps partway through.
TEST_F(RunSequenceTest, TheWaitForTheWindowsInstallerEndsAfterFiveMinutesAcrossTheTickCountsWrap)
{
    // The start is 60000 ms before the 32-bit wrap, so a five-minute (300000 ms) wait ends at
    // 239999 after wrapping. The unsigned difference, 239999 - 4294907295 mod 2^32, is still
    // 300000.
    fake::SetTickCount(0xFFFFFFFFu - 60000);
    fake::HoldMutex("Global\\_MSIExecute");
    OsDword before = fake::TickCount();
    Output output = MakeInstallerOutput();
    // The mutex is never released, so the wait gives up and returns false.
    EXPECT_FALSE(WaitForWindowsInstaller(output, kWindowsInstallerWaitMs));
    // The cast keeps the subtraction in OsDword, so the wrap cancels out.
    EXPECT_EQ(static_cast<OsDword>(fake::TickCount() - before), kWindowsInstallerWaitMs);
}

// A failed extra fix leaves nothing half done, so the next run starts both programs again.
TEST_F(RunSequenceTest, ARetryAfterAFailingExtraFixRunsBoth)
{
    Prepare(MachineSetup{});
    fake::AddProgram(kExtraFix, 5);
    EXPECT_EQ(Run({"silent"}), kInstallFailed);
    EXPECT_EQ(Programs(), std::vector<std::string>{kExtraFix});
    // The failure restarts both stopped services.
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"stop QRBIPC", "stop QRBSERVER", "start QRBIPC", "start QRBSERVER"}));

    // Re-adding the program only replaces its exit code; without a Reset, Programs() accumulates
    // over both runs.
    fake::AddProgram(kExtraFix, kInstallerSuccess); // mended
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kExtraFix, kServerSetup}));
}

// With "msiexitcodes" the run ends with the Windows Installer's codes, which deployment systems act on.
TEST_F(RunSequenceTest, WindowsInstallerExitCodesTellWhatADeploymentSystemActsOn)
{
    // Each fault is one way to fail or be refused. Every case is run twice, without and with
    // msiexitcodes.
    enum Fault { kNone, kLogUnwritable, kNoRoot, kVersion421, kInstalled, kPriorFixRemovalBusy, kHealthData };
    struct Case {
        const char* label;
        Fault fault;
        const char* product; // SMBIOS product name
        OsDword setupExit;
        int exitCode, msiExitCode;
    };
    // clang-format off
    const Case cases[] = {
        {"installed",                          kNone,                "",           kInstallerSuccess,
                                               kInstallSucceeded,             kInstallerSuccess},
        {"setup asks for a restart",           kNone,                "",           kInstallerRebootRequired,
                                               kInstallSucceeded,             kInstallerRebootRequired},
        {"setup started a restart",            kNone,                "",           kInstallerRebootInitiated,
                                               kInstallSucceeded,             kInstallerRebootInitiated},
        {"health data goes at the restart",    kNone,                "x -[6231]-", kInstallerSuccess,
                                               kInstallSucceeded,             kInstallerRebootRequired},
        {"health data cannot be scheduled",    kHealthData,          "x -[6231]-", kInstallerSuccess,
                                               kInstallMachineTypeStepFailed, kInstallMachineTypeStepFailed},
        {"setup: another installation",        kNone,                "",           kInstallerAnotherInstallation,
                                               kInstallFailed,                kInstallerAnotherInstallation},
        {"setup fails",                        kNone,                "",           kInstallerFatalError,
                                               kInstallFailed,                kInstallerFatalError},
        {"setup fails otherwise",              kNone,                "",           5,
                                               kInstallFailed,                kInstallerFatalError},
        {"prior fix removal: another install", kPriorFixRemovalBusy, "",           kInstallerSuccess,
                                               kInstallFailed,                kInstallerAnotherInstallation},
        {"already installed: the job is done", kInstalled,           "",           kInstallerSuccess,
                                               kInstallFailed,                kInstallerSuccess},
        {"no product root",                    kNoRoot,              "",           kInstallerSuccess,
                                               kInstallFailed,                kInstallerNotApplicable},
        {"version 4.21",                       kVersion421,          "",           kInstallerSuccess,
                                               kInstallFailed,                kInstallerNotApplicable},
        {"log cannot be written",              kLogUnwritable,       "",           kInstallerSuccess,
                                               kInstallFailed,                kInstallerLogNotWritable},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (bool msiExitCodes : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (msiExitCodes ? ", msiexitcodes" : ""));
            fake::Reset();
            MachineSetup setup;
            setup.product = c.product;
            setup.installed = c.fault == kInstalled;
            setup.version = c.fault == kVersion421 ? "4.21" : "4.22";
            setup.priorFix = c.fault == kPriorFixRemovalBusy;
            Prepare(setup);
            // A 6231 ini and a short-root target, so the machine-type step can succeed in the
            // cases that name a 6231 product.
            fake::AddFile("C:\\pkg\\cimom\\bin\\6231\\qpmreg.ini");
            fake::AddDirectory(std::string(kShortRoot) + "\\cimom\\bin");
            fake::AddProgram(kServerSetup, c.setupExit);
            if (c.fault == kPriorFixRemovalBusy) fake::AddProgram(kMsiexec, kInstallerAnotherInstallation);
            if (c.fault == kHealthData) fake::Fail("OsMoveFileEx", OS_ERROR_ACCESS_DENIED);
            if (c.fault == kNoRoot) fake::Fail("OsRegOpenKeyEx", OS_ERROR_FILE_NOT_FOUND); // the first read: Root
            // No append succeeds, so not even the first line can be written.
            if (c.fault == kLogUnwritable) fake::Fail("OsAppendToFile", OS_ERROR_ACCESS_DENIED, 0, 1000);
            std::vector<std::string> words = {"silent"};
            // Put first and in mixed case, "MsiExitCodes" still takes effect, so neither word
            // position nor letter case matters.
            if (msiExitCodes) words.insert(words.begin(), "MsiExitCodes");
            int expected = msiExitCodes ? c.msiExitCode : c.exitCode;
            EXPECT_EQ(Run(words), expected);
            // A log that cannot be written has no last line to compare.
            if (c.fault != kLogUnwritable) {
                EXPECT_EQ(LogMessages(kInstallerLog).back(), "Exiting with code " + std::to_string(expected));
            }
        }
    }
}

// A log that cannot take its first line ends the run before any process or service is touched.
TEST_F(RunSequenceTest, ALogThatCannotTakeTheFirstLineEndsTheRunBeforeAnythingElse)
{
    const struct {
        const char* label;
        bool visible;
        size_t dialogs;
    } cases[] = {
        {"someone sees the desktop", true, 1},
        {"no one sees it", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fake::Reset();
        Prepare(MachineSetup{});
        // Even in a silent run the error box appears when the desktop is visible, and only then.
        fake::SetDialogsVisible(c.visible);
        fake::Fail("OsAppendToFile", OS_ERROR_ACCESS_DENIED, 0, 1000);
        EXPECT_EQ(Run({"silent"}), kInstallFailed);
        ASSERT_EQ(fake::Dialogs().size(), c.dialogs);
        if (c.dialogs) EXPECT_EQ(fake::Dialogs()[0].caption, "Application Execution Error");
        EXPECT_TRUE(fake::StartedProcesses().empty());
        EXPECT_TRUE(fake::ServiceRequests().empty());
    }
}

TEST_F(RunSequenceTest, LinesLostAfterTheFirstDoNotChangeTheExitCode)
{
    Prepare(MachineSetup{});
    fake::SetDialogsVisible(false);
    // A skip of 1 lets the first line be written, after which the next 1000 appends fail.
    fake::Fail("OsAppendToFile", OS_ERROR_ACCESS_DENIED, 1, 1000);
    EXPECT_EQ(Run({"silent"}), kInstallSucceeded);
    EXPECT_EQ(Programs(), (std::vector<std::string>{kExtraFix, kServerSetup}));
}

// The first line echoes the version and the words, and every run ends with the mutex released and
// all handles closed.
TEST_F(RunSequenceTest, TheFirstLineNamesTheVersionAndTheWordsAndTheRunLetsGoOfTheMachine)
{
    const struct {
        std::vector<std::string> words;
        const char* version;
        const char* first;
    } cases[] = {
        {{"silent", "donotstopservices", "msiexitcodes"},
         "1.0.0.0",
         "tarsenel 1.0.0.0 started with the words: silent donotstopservices msiexitcodes"},
        {{}, "1.0.0.0", "tarsenel 1.0.0.0 started with the words: "},
        {{"LOG=C:\\My Logs\\100%.log", "silent"},
         "2.3.4.5",
         "tarsenel 2.3.4.5 started with the words: LOG=C:\\My Logs\\100%.log silent"},
        {{"silent"}, "", "tarsenel (unknown version) started with the words: silent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        fake::Reset();
        Prepare(MachineSetup{});
        fake::SetProgramVersion(c.version);
        // The last line must match whatever code the run actually returned, success or not.
        int exitCode = Run(c.words);
        std::vector<std::string> log = LogMessages(kInstallerLog);
        EXPECT_EQ(log.front(), c.first);
        EXPECT_EQ(log.back(), "Exiting with code " + std::to_string(exitCode));
        // Once the run ends, its mutex is free, so the next run is not refused as "another run".
        EXPECT_FALSE(fake::MutexHeld(INSTALLER_RUN_MUTEX));
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

} // namespace
