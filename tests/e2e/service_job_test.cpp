// tarsenel.exe run as a deployment agent runs it: as the job of a Windows service, in the service's
// window station, where no one can see a dialog and a message box never closes. On a Korvane Server
// (its two services as test services) the runs that show a dialog from a console end in seconds from
// the service, with the reason in the log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/korvane_machine.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"
#include "tests/shared/lines.h"

namespace
{

const char kInstaller[] = "C:\\e2e\\tarsenel.exe";
const char kPackage[] = "C:\\kvn4.22.00pf2-job"; // the extra fix, and a setup program that is no program
// Some times longer than any run that does not wait on a dialog takes; a run that does is ended then.
const int kJobTimeLimitMs = 30000;

class ServiceJob : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        support_ = TRACED(std::make_unique<e2e::TestService>("QRBIPC", std::map<std::string, int>{}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        job_ = TRACED(std::make_unique<e2e::JobService>("KvnE2eJob"));
        e2e::CopyFile(e2e::DistProgram("tarsenel.exe"), e2e::HostPath(kInstaller));
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\QF51730b.exe"));
        e2e::WriteFile(e2e::HostPath(std::string(kPackage) + "\\kvn4.22.00pf2Server.exe"), "no program\n");
    }
    static void TearDownTestSuite()
    {
        TRACED(job_.reset());
        TRACED(server_.reset());
        TRACED(support_.reset());
        e2e::RemoveKorvane();
    }
    void SetUp() override
    {
        e2e::RemoveKorvane();
        e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }
    // A Korvane Server of the version given, without the patch. Called through TRACED.
    static void InstallServer(const char* version)
    {
        e2e::KorvaneMachine machine;
        machine.version = version;
        TRACED(e2e::InstallKorvane(machine));
    }

    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
    static std::unique_ptr<e2e::JobService> job_;
};

std::unique_ptr<e2e::TestService> ServiceJob::support_;
std::unique_ptr<e2e::TestService> ServiceJob::server_;
std::unique_ptr<e2e::JobService> ServiceJob::job_;

// Without this, the cases below could pass in a window station where a box does not block.
TEST_F(ServiceJob, AMessageBoxInTheJobsWindowStationNeverCloses)
{
    EXPECT_EQ(TRACED(job_->RunJob("C:\\e2e\\job_service.exe box", "C:\\e2e", 3000)), "station=0 timeout");
}

TEST_F(ServiceJob, RunsThatShowADialogFromAConsoleEndInSecondsAsAJobWithTheReasonLogged)
{
    const std::string setupCommand = std::string("\"") + kPackage +
                                     "\\kvn4.22.00pf2Server.exe\" -SMS /V\"/qn REBOOT=ReallySuppress /L+ "
                                     "C:\\windows\\kvn4.22.00pf2.log QXFIX=1\"";
    const std::string wrongVersion = "ERROR: This patch updates Korvane 4.22 and you have Korvane 4.21 installed.  "
                                     "Please verify that you have the correct upgrade patch.  Installation aborted.";
    const struct {
        const char* label;
        const char* version;
        const char* caption; // of the dialog the run shows from a console
        std::string text;
        std::string logged; // the log line that says why
        bool stopsServices; // before it fails, so that it must start them again
    } cases[] = {
        {"version 4.21", "4.21", "kvn4.22.00pf2 QX Critical Fix (qxFix)", wrongVersion, wrongVersion, false},
        {"a setup program that cannot be started", "4.22", "Failed to create process",
         "Failed to create process for " + setupCommand,
         "Failed to create process for " + setupCommand + " (Windows error 193)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(SetUp());
        TRACED(InstallServer(c.version));
        EXPECT_EQ(TRACED(job_->RunJob(std::string(kInstaller) + " silent", kPackage, kJobTimeLimitMs)),
                  e2e::JobExited(kInstallFailed));
        std::vector<std::string> log = e2e::InstallerLogMessages();
        EXPECT_TRUE(Holds(log, c.logged)) << e2e::ReadFile(e2e::HostPath(e2e::kInstallerLog));
        // Refused before anything changed, or started again after the run stopped them.
        EXPECT_EQ(Holds(log, "Successfully stopped the Zentrik Korvane Server Program service"), c.stopsServices);
        EXPECT_EQ(support_->State(), OS_SERVICE_RUNNING);
        EXPECT_EQ(server_->State(), OS_SERVICE_RUNNING);

        SCOPED_TRACE("the same run from a console");
        TRACED(SetUp());
        TRACED(InstallServer(c.version));
        e2e::RunResult run = e2e::Run(e2e::DistProgram("tarsenel.exe"), {"silent"}, kPackage, {}, 60);
        EXPECT_EQ(run.exitCode, kInstallFailed) << run.err;
        ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
        EXPECT_EQ(run.dialogs[0].caption, c.caption);
        EXPECT_EQ(run.dialogs[0].text, c.text);
        EXPECT_TRUE(Holds(e2e::InstallerLogMessages(), c.logged));
    }
}

} // namespace
