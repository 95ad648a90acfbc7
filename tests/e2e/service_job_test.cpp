// tarsenel.exe run as a deployment agent runs it: as the job of a Windows service, in the service's
// window station, where no one can see a dialog and a message box never closes. On a Korvane Server
// (its two services as test services) the runs that show a dialog from a console end in seconds from
// the service, with the reason in the log.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "platform/os.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"

namespace
{

const char kJobService[] = "KvnE2eJob";
const char kJobProgram[] = "C:\\e2e\\job_service.exe";
const char kInstaller[] = "C:\\e2e\\tarsenel.exe";
const char kPackage[] = "C:\\kvn4.22.00pf2-job"; // the extra fix, but no setup program
const char kLog[] = "C:\\windows\\tarsenel_4.22.00pf2.log";
// Some times longer than any run that does not wait on a dialog takes; a run that does is ended then.
const int kJobTimeLimitMs = 30000;

// A string value of registry text (REGEDIT4), and a DWORD value.
std::string RegString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

std::string RegDword(int value)
{
    char text[16];
    snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return text;
}

int JobServiceState()
{
    std::string out;
    e2e::Wine(std::string("wine sc query ") + kJobService, &out);
    size_t at = out.find("STATE");
    size_t colon = at == std::string::npos ? at : out.find(':', at);
    return colon == std::string::npos ? 0 : atoi(out.c_str() + colon + 1);
}

// Runs commandLine as the job service's job, from directory, and waits for the service to stop itself
// (bounded: the job's time limit and some more). Returns the job's result as the job service writes
// it (see tests/e2e/programs/job_service.cpp). Called through TRACED.
std::string RunAsJob(const std::string& commandLine, const std::string& directory, int timeLimitMs)
{
    std::string result = e2e::HostPath(std::string("C:\\e2e\\") + kJobService + ".result");
    e2e::RemoveFile(result);
    TRACED(e2e::ImportRegistry(std::string("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\") + kJobService +
                               "\\Parameters]\n\"CommandLine\"=" + RegString(commandLine) + "\n\"Directory\"=" +
                               RegString(directory) + "\n\"TimeoutMs\"=" + RegDword(timeLimitMs) + "\n"));
    EXPECT_EQ(e2e::Wine(std::string("wine sc start ") + kJobService), 0);
    for (int waited = 0; waited < timeLimitMs + 20000 && !e2e::FileExists(result); waited += 200)
        usleep(200 * 1000);
    for (int waited = 0; waited < 10000 && JobServiceState() != OS_SERVICE_STOPPED; waited += 200)
        usleep(200 * 1000);
    EXPECT_EQ(JobServiceState(), OS_SERVICE_STOPPED) << "the job service did not stop";
    std::vector<std::string> lines = e2e::Lines(result);
    return lines.empty() ? "<no result>" : lines[0];
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

class ServiceJob : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        support_ = TRACED(std::make_unique<e2e::TestService>("QRBIPC", std::map<std::string, int>{}));
        server_ = TRACED(std::make_unique<e2e::TestService>("QRBSERVER", std::map<std::string, int>{}));
        e2e::MakeDirectories(e2e::HostPath("C:\\e2e"));
        e2e::CopyFile(e2e::TestProgram("job_service.exe"), e2e::HostPath(kJobProgram));
        e2e::CopyFile(e2e::DistProgram("tarsenel.exe"), e2e::HostPath(kInstaller));
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\QF51730b.exe"));
        EXPECT_EQ(e2e::Wine(std::string("wine sc create ") + kJobService + " binpath= '" + kJobProgram + " " +
                            kJobService + "'"),
                  0);
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(e2e::Wine(std::string("wine sc delete ") + kJobService), 0);
        TRACED(server_.reset());
        TRACED(support_.reset());
        RemoveProduct();
    }
    void SetUp() override
    {
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kLog));
        ASSERT_TRUE(support_->Start());
        ASSERT_TRUE(server_->Start());
    }
    static void RemoveProduct()
    {
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32");
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Lumeris' /f /reg:32");
    }
    // A Korvane Server of the version given, without the patch. Called through TRACED.
    static void InstallServer(const char* version)
    {
        TRACED(e2e::ImportRegistry(std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion]\n"
                                               "\"Root\"=\"C:\\\\Korvane\"\n\"Version\"=\"") +
                                   version +
                                   "\"\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion]\n"
                                   "\"Server\"=\"1\"\n"));
        e2e::MakeDirectories(e2e::HostPath("C:\\Korvane"));
    }

    static std::unique_ptr<e2e::TestService> support_;
    static std::unique_ptr<e2e::TestService> server_;
};

std::unique_ptr<e2e::TestService> ServiceJob::support_;
std::unique_ptr<e2e::TestService> ServiceJob::server_;

// Without this, the cases below could pass in a window station where a box does not block.
TEST_F(ServiceJob, AMessageBoxInTheJobsWindowStationNeverCloses)
{
    EXPECT_EQ(TRACED(RunAsJob(std::string(kJobProgram) + " box", "C:\\e2e", 3000)), "station=0 timeout");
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
        {"the setup program missing from the package folder", "4.22", "Failed to create process",
         "Failed to create process for " + setupCommand,
         "Failed to create process for " + setupCommand + " (Windows error 2)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TRACED(SetUp());
        TRACED(InstallServer(c.version));
        EXPECT_EQ(TRACED(RunAsJob(std::string(kInstaller) + " silent", kPackage, kJobTimeLimitMs)), "station=0 exit=1");
        std::vector<std::string> log = e2e::Lines(e2e::HostPath(kLog), true);
        EXPECT_TRUE(Holds(log, c.logged)) << e2e::ReadFile(e2e::HostPath(kLog));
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
        EXPECT_TRUE(Holds(e2e::Lines(e2e::HostPath(kLog), true), c.logged));
    }
}

} // namespace
