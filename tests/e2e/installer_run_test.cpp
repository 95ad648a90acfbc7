// tarsenel.exe's whole run under Wine, on a machine the test sets up: the product's registry values,
// its two services as test services, and stand-in setup, extra-fix and msiexec programs that record
// their command lines and exit with a chosen code.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/korvane_machine.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"

namespace
{

// The package folder is both the run's working folder and the place the setup programs are copied
// to; its blank is why paths inside it reach the children quoted, and it is the third '|' field of
// each recorded child line.
const char kPackage[] = "C:\\Korvane Package"; // a package folder whose path holds a blank
// Each child run by the installer adds one line here, as name|command line|folder, through
// STANDIN_RECORD; SetUp deletes the file so Children() sees only the current run.
const char kRecord[] = "C:\\tarsenel-children.txt";
// The caption expected on the version-mismatch dialog.
const char kCaption[] = "kvn4.22.00pf2 QX Critical Fix (qxFix)";
// The prior fix is removed through msiexec in the system directory, silently (/qn) and with the
// reboot suppressed.
const char kPriorFixRemovalLine[] =
    "msiexec.exe|\"C:\\windows\\system32\\msiexec\" /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} "
    "/qn REBOOT=ReallySuppress|C:\\Korvane Package";
// The extra fix's path is quoted because kPackage holds a blank.
const char kExtraFixLine[] = "QF51730b.exe|\"C:\\Korvane Package\\QF51730b.exe\" -s -a -s|C:\\Korvane Package";
// A silent server setup: /qn and REBOOT=ReallySuppress go inside /V"...", and the log path under
// C:\windows has no blank, so it stays unquoted; compare the quoted path in
// LogPathWithABlankReachesTheWindowsInstallerQuoted.
const char kServerSetupLine[] =
    "kvn4.22.00pf2Server.exe|\"C:\\Korvane Package\\kvn4.22.00pf2Server.exe\" -SMS /V\"/qn REBOOT=ReallySuppress "
    "/L+ C:\\windows\\kvn4.22.00pf2.log QXFIX=1\"|C:\\Korvane Package";

// The services and the msiexec replacement live for the whole suite; the registry state and the
// services' running state are reset per test by SetUp, which loops within a test also call between
// cases.
class InstallerRun : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The support service's StopPendingMs is 1500 here, against 6000 in the case where the run
        // reports that the server service has not stopped yet.
        support_ = TRACED(std::make_unique<e2e::TestService>(
            "QRBIPC", std::map<std::string, int>{{"StopPendingMs", 1500}, {"WaitHint", 3000}}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        msiexec_ = std::make_unique<e2e::StandInMsiexec>();
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        // Each setup program the installer can launch (server, agent, extra fix) is a copy of
        // standin.exe, so whichever one runs, it records its command line and exits with the
        // chosen code.
        for (const char* program : {"kvn4.22.00pf2Server.exe", "kvn4.22.00pf2Agent.exe", "QF51730b.exe"})
            e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\" + program));
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse order of SetUpTestSuite, and the product's registry values are
        // removed last.
        msiexec_.reset();
        TRACED(server_.reset());
        TRACED(support_.reset());
        e2e::RemoveKorvane();
    }
    // The record and the installer log are deleted so that Children() and Logged() see only this
    // test's run, the product is removed so each test's InstallKorvane starts from nothing, and
    // both services are started because runs and earlier tests can leave them stopped.
    void SetUp() override
    {
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
        e2e::RemoveKorvane();
        // If a service cannot be started, the test stops here instead of asserting on service
        // states it never set up.
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }

    // The installer runs with kPackage as its working folder; STANDIN_EXIT_KVN4 gives the exit
    // code of the kvn4 setup programs, which is "0" unless a test passes another.
    static e2e::RunResult Run(const std::vector<std::string>& words, const std::string& setupExitCode = "0")
    {
        return e2e::Run(e2e::DistProgram("tarsenel.exe"), words, kPackage,
                        {{"STANDIN_RECORD", kRecord}, {"STANDIN_EXIT_KVN4", setupExitCode}});
    }
    // The record's lines in the order the children ran; empty when nothing ran, because SetUp
    // removed the file.
    static std::vector<std::string> Children() { return e2e::Lines(e2e::HostPath(kRecord)); }

    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
    static std::unique_ptr<e2e::StandInMsiexec> msiexec_;
};

std::unique_ptr<e2e::TestService> InstallerRun::support_;
std::unique_ptr<e2e::TestService> InstallerRun::server_;
std::unique_ptr<e2e::StandInMsiexec> InstallerRun::msiexec_;

// With a prior fix present, three children run in this order: the removal, the extra fix, and the
// server setup. After a successful server install, only the support service is started again.
TEST_F(InstallerRun, SilentServerRemovesThePriorFixInstallsAndRestartsOnlyTheSupportService)
{
    e2e::KorvaneMachine product;
    product.priorFix = true;
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        Children(),
        (std::vector<std::string>{
            "msiexec.exe|\"C:\\windows\\system32\\msiexec\" /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn "
            "REBOOT=ReallySuppress|C:\\Korvane Package",
            "QF51730b.exe|\"C:\\Korvane Package\\QF51730b.exe\" -s -a -s|C:\\Korvane Package", kServerSetupLine}));
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_STOPPED);
    std::vector<std::string> log = e2e::InstallerLogMessages();
    // At least seven lines, so that log[4] to log[6] can be read.
    ASSERT_GE(log.size(), 7u);
    EXPECT_EQ(log[4], "Manufacturer: ");
    EXPECT_EQ(log[5], "ProductName: ");
    EXPECT_EQ(log[6], "Model: 0000");
    for (const char* line :
         {"Removing prior eFix", "Uninstalled prior eFix successfully", "Successfully stopped the QRBIPC service",
          "Successfully stopped the Zentrik Korvane Support Program service",
          "Successfully stopped the Zentrik Korvane Server Program service",
          "kvn4.22.00pf2Server.exe succeeded with exit code 0",
          "Successfully started the Zentrik Korvane Support Program service"})
        EXPECT_TRUE(e2e::Logged(line)) << line;
    EXPECT_EQ(log.back(), "Exiting with code 0");
}

// An interactive agent run has no /qn and forces the reboot (REBOOT=Force); no prior fix or extra
// fix is run, and neither service is left stopped.
TEST_F(InstallerRun, InteractiveAgentForcesTheRebootAndLeavesTheServicesRunning)
{
    e2e::KorvaneMachine product;
    product.server = false;
    product.agent = true;
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_EQ(Children(), std::vector<std::string>{
                              "kvn4.22.00pf2Agent.exe|\"C:\\Korvane Package\\kvn4.22.00pf2Agent.exe\" -SMS "
                              "/V\"REBOOT=Force /L+ C:\\windows\\kvn4.22.00pf2.log QXFIX=1\"|C:\\Korvane Package"});
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
}

// The installed version 4.2 differs from the patch's 4.22, so the error dialog appears in spite of
// "silent", no child runs, and both services are left running.
TEST_F(InstallerRun, VersionMismatchShowsItsDialogEvenInASilentRun)
{
    e2e::KorvaneMachine product;
    product.version = "4.2";
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallFailed);
    ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
    EXPECT_EQ(run.dialogs[0].text,
              "ERROR: This patch updates Korvane 4.22 and you have Korvane 4.2 installed.  Please verify that you "
              "have the correct upgrade patch.  Installation aborted.");
    EXPECT_EQ(run.dialogs[0].caption, kCaption);
    EXPECT_EQ(run.dialogs[0].type, static_cast<unsigned>(OS_MB_ICONERROR));
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
}

// An installed patch is detected before any removal, setup or service stop.
TEST_F(InstallerRun, RepeatedRunOnAPatchedServerIsRefusedBeforeAnythingChanges)
{
    e2e::KorvaneMachine product;
    product.patched = true;
    product.priorFix = true;
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallFailed);
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(e2e::Logged("kvn4.22.00pf2 Server patch already installed"));
    EXPECT_TRUE(Children().empty()); // no removal, no extra fix, no setup
    for (const std::string& line : e2e::InstallerLogMessages())
        EXPECT_EQ(line.find("STOP"), std::string::npos) << line;
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
}

// With a default machine no prior fix is removed, so the extra fix is the first child and the
// server setup the second; 1603 fails the run, and 3010 counts as success with a restart note.
TEST_F(InstallerRun, SetupExitCodeDecidesTheResult)
{
    const struct {
        const char* code;
        int exit;
        const char* logged;
    } cases[] = {
        {"1603", kInstallFailed, "kvn4.22.00pf2Server.exe failed with exit code 1603"},
        {"3010", kInstallSucceeded,
         "kvn4.22.00pf2Server.exe succeeded with exit code 3010; a restart is needed to complete the installation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("setup exit code ") + c.code);
        // TEST_F calls SetUp only once, so each case resets the record, the log, the registry and
        // the services itself.
        TRACED(SetUp());
        TRACED(e2e::InstallKorvane({}));
        e2e::RunResult run = Run({"silent"}, c.code);
        EXPECT_EQ(run.exitCode, c.exit);
        EXPECT_TRUE(run.dialogs.empty());
        ASSERT_EQ(Children().size(), 2u);
        EXPECT_EQ(Children()[1], kServerSetupLine);
        EXPECT_TRUE(e2e::Logged(c.logged));
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        // A failed install starts the server service it stopped again; one that worked leaves it stopped.
        EXPECT_EQ(server_->State(), c.exit == kInstallFailed ? OS_SERVICE_RUNNING : OS_SERVICE_STOPPED);
    }
}

// A service the run finds already stopped is not started again after the setup fails; the support
// service, which the run stopped itself, is.
TEST_F(InstallerRun, RunThatGivesUpLeavesAServiceStoppedByHandStopped)
{
    TRACED(e2e::InstallKorvane({}));
    ASSERT_TRUE(server_->Stop());
    e2e::RunResult run = Run({"silent"}, "1603");
    EXPECT_EQ(run.exitCode, kInstallFailed);
    EXPECT_TRUE(e2e::Logged("The QRBSERVER service is already stopped"));
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING); // stopped by the run, so started again
    EXPECT_EQ(server_->State(), OS_SERVICE_STOPPED);  // found stopped, so left stopped
}

TEST_F(InstallerRun, ServiceLinesSayWhatBecameOfTheServices)
{
    {
        SCOPED_TRACE("a server service that is still stopping when the setup runs");
        TRACED(e2e::InstallKorvane({}));
        // 6000 ms in stop-pending outlasts the run's wait for the stop; the value is set back to 0
        // right after the run so that later starts of the service are not slowed by it.
        server_->Set("StopPendingMs", 6000);
        e2e::RunResult run = Run({"silent"});
        server_->Set("StopPendingMs", 0);
        EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
        EXPECT_TRUE(e2e::Logged("Failed to stop the QRBSERVER service"));
        EXPECT_TRUE(
            e2e::Logged("The Zentrik Korvane Server Program service has not stopped yet; the installation goes on"));
        EXPECT_FALSE(e2e::Logged("Successfully stopped the Zentrik Korvane Server Program service"));
        // The pending stop is allowed to finish before the next scope's SetUp starts the service
        // again.
        EXPECT_TRUE(server_->WaitFor(OS_SERVICE_STOPPED, 15000));
    }
    {
        SCOPED_TRACE("a server service that is not installed");
        TRACED(SetUp());
        TRACED(e2e::InstallKorvane({}));
        // Resetting the pointer deletes the QRBSERVER service, so the run finds no such service;
        // it is created again right after the run for the rest of the suite and TearDownTestSuite.
        TRACED(server_.reset());
        e2e::RunResult run = Run({"silent"});
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
        EXPECT_TRUE(e2e::Logged("The QRBSERVER service does not exist as an installed service"));
        EXPECT_TRUE(
            e2e::Logged("The Zentrik Korvane Server Program service could not be opened; the installation goes on"));
        EXPECT_FALSE(e2e::Logged("Successfully stopped the Zentrik Korvane Server Program service"));
        EXPECT_TRUE(e2e::Logged("Successfully started the Zentrik Korvane Support Program service"));
    }
}

TEST_F(InstallerRun, LogPathWithABlankReachesTheWindowsInstallerQuoted)
{
    TRACED(e2e::InstallKorvane({}));
    // "donotstopservices" keeps the service steps out of this run; the log path holds a blank.
    e2e::RunResult run = Run({"silent", "donotstopservices", "log=C:\\my logs\\fix.log"});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    // The path arrives lower-cased and wrapped in \" quotes inside /V"...", and the same text is
    // logged as the install command.
    const std::string command = "-SMS /V\"/qn REBOOT=ReallySuppress /L+ \\\"c:\\my logs\\fix.log\\\" QXFIX=1\"";
    ASSERT_EQ(Children().size(), 2u);
    EXPECT_EQ(Children()[1], "kvn4.22.00pf2Server.exe|\"C:\\Korvane Package\\kvn4.22.00pf2Server.exe\" " + command +
                                 "|C:\\Korvane Package");
    EXPECT_TRUE(e2e::Logged("Install Command: kvn4.22.00pf2Server.exe " + command));
}

TEST_F(InstallerRun, AJobWithoutWindirRunsTheSystemsMsiexecAndLogsInTheWindowsDirectory)
{
    // Wine gives every program "windir" from the registry, whatever the Linux environment holds; a
    // parent that takes it out, as some agents and "runas /env" do, is what leaves a job without it.
    const std::string withoutWindir = "set windir=&& ";
    std::string environment;
    // Checks that cmd's "set windir=&&" really empties windir in the child's environment while
    // SystemRoot stays set.
    ASSERT_EQ(e2e::Wine("wine cmd /c '" + withoutWindir + "set'", &environment), 0);
    ASSERT_EQ(environment.find("\nwindir="), std::string::npos) << environment;
    ASSERT_NE(environment.find("\nSystemRoot="), std::string::npos) << environment;
    // Where a Windows directory taken from such an environment would lead: "%windir%" as it stands,
    // below the package folder.
    const std::string unexpanded = std::string(kPackage) + "\\%windir%";
    // An msiexec.exe placed under the literal %windir% folder would record a different command
    // line if it were run, so the expected removal line proves the system's msiexec ran.
    e2e::MakeDirectories(e2e::HostPath(unexpanded + "\\system32"));
    e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(unexpanded + "\\system32\\msiexec.exe"));
    // The installer where cmd takes its path without quotes.
    e2e::MakeDirectories(e2e::HostPath("C:\\without-windir"));
    e2e::CopyFile(e2e::DistProgram("tarsenel.exe"), e2e::HostPath("C:\\without-windir\\tarsenel.exe"));

    e2e::KorvaneMachine product;
    product.priorFix = true;
    TRACED(e2e::InstallKorvane(product));
    // cmd runs the installer after emptying windir; no exit code is chosen for the setup programs
    // here.
    e2e::RunResult run = e2e::Run("cmd", {"/c", withoutWindir + "C:\\without-windir\\tarsenel.exe silent"}, kPackage,
                                  {{"STANDIN_RECORD", kRecord}});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    // The msiexec planted at the relative path did not run; the system's did.
    EXPECT_EQ(Children(), (std::vector<std::string>{kPriorFixRemovalLine, kExtraFixLine, kServerSetupLine}));
    EXPECT_TRUE(e2e::Logged("Uninstalled prior eFix successfully"));
    // The installer's log is not written under the unexpanded %windir% folder.
    EXPECT_FALSE(e2e::FileExists(e2e::HostPath(unexpanded + "\\tarsenel_4.22.00pf2.log")));
}

TEST_F(InstallerRun, ValuesTestedForPresenceCountHoweverLongTheyAre)
{
    // Longer than the 260-byte buffer that presence reads once went through: Server, LocalPackage.
    e2e::KorvaneMachine product;
    product.priorFix = true;
    // A 300-character marker is set on the product's registry values.
    product.markerText = std::string(300, 'v');
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_EQ(Children(), (std::vector<std::string>{kPriorFixRemovalLine, kExtraFixLine, kServerSetupLine}));

    // A machine patched already, whose qxFix value is as long.
    TRACED(SetUp());
    product.patched = true;
    TRACED(e2e::InstallKorvane(product));
    run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(e2e::Logged("kvn4.22.00pf2 Server patch already installed"));
}

// An empty root value counts as a missing root: the run fails before the version is read, starts
// no child, and leaves both services running.
TEST_F(InstallerRun, AnEmptyRootIsNoRoot)
{
    e2e::KorvaneMachine product;
    product.root = "";
    TRACED(e2e::InstallKorvane(product));
    e2e::RunResult run = Run({"silent"});
    EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(e2e::Logged("Failed to find Korvane root directory"));
    EXPECT_FALSE(e2e::Logged("Current Version: 4.22"));
    EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
    EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);
}

} // namespace
