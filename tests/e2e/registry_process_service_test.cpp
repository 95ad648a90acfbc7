// The installer's registry reader, process runner and service control on Wine, through a driver
// program linked with the same code: values read from Wine's registry, children started from a
// directory with blanks, and a service of our own in Wine's Service Control Manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "platform/os.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"

namespace
{

e2e::RunResult Driver(const std::vector<std::string>& words, const std::string& currentDirectory = "",
                      const std::map<std::string, std::string>& environment = {})
{
    e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));
    e2e::RunResult run = e2e::Run(e2e::TestProgram("installer_driver.exe"), words, currentDirectory, environment, 60);
    std::string out;
    for (char c : run.out)
        if (c != '\r') out += c; // the driver's standard output is in text mode
    run.out = out;
    return run;
}

// ---- Registry ----

// Writes one value below HKLM in the given view ("32" or "64") with Wine's reg; called through TRACED.
void AddValue(const char* view, const std::string& key, const std::string& name, const std::string& type,
              const std::string& data)
{
    EXPECT_EQ(e2e::Reg("add 'HKLM\\" + key + "' /v " + name + " /t " + type + " /d '" + data + "' /f /reg:" + view), 0);
}

TEST(RegistryOnWine, ValuesAreReadFromThe32BitViewAsText)
{
    const std::string key = "SOFTWARE\\Zentrik\\Korvane\\CurrentVersion";
    TRACED(AddValue("32", key, "Root", "REG_SZ", "C:\\Program Files\\Korvane"));
    TRACED(AddValue("32", key, "Version", "REG_SZ", "4.22"));
    TRACED(AddValue("32", key, "Empty", "REG_SZ", ""));
    TRACED(AddValue("32", key, "Server", "REG_DWORD", "1"));
    TRACED(AddValue("32", key, "Raw", "REG_BINARY", "414243"));
    TRACED(AddValue("32", key, "TooLong", "REG_SZ", std::string(1100, 'x')));
    TRACED(AddValue("64", key, "Only64", "REG_SZ", "elsewhere"));
    e2e::RunResult run = Driver({"read", "SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Root", "Version", "Empty",
                                 "Server", "Raw", "TooLong", "Agent", "Only64"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Root: result=0 text=C:\\Program Files\\Korvane\n"
              "Version: result=0 text=4.22\n"
              "Empty: result=0 text=\n"
              "Server: result=0 text=\\x01\n" // a DWORD: its bytes up to the first NUL
              "Raw: result=0 text=ABC\n"      // raw bytes, ended inside the buffer
              "TooLong: result=234 text=old\n"
              "Agent: result=2 text=old\n"
              "Only64: result=2 text=old\n");

    run = Driver({"read", "SOFTWARE\\Lumeris\\Korvane\\CurrentVersion", "Server"});
    EXPECT_EQ(run.out, "Server: result=2 text=old\n");
}

// ---- Child processes ----

class ProcessOnWine : public ::testing::Test
{
  protected:
    static constexpr const char* kPackage = "C:\\Documents and Settings\\adm\\pkg";
    static constexpr const char* kRecord = "C:\\standin-record.txt";

    static void SetUpTestSuite()
    {
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        e2e::CopyFile(e2e::TestProgram("standin.exe"),
                      e2e::HostPath(std::string(kPackage) + "\\kvn4.22.00pf2Server.exe"));
        // What an unquoted "C:\Documents and Settings\..." would start instead.
        e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath("C:\\Documents.exe"));
    }
    void SetUp() override { e2e::RemoveFile(e2e::HostPath(kRecord)); }
    static std::vector<std::string> Record() { return e2e::Lines(e2e::HostPath(kRecord)); }
};

TEST_F(ProcessOnWine, ChildRunsFromTheDirectoryWithBlanksAndItsExitCodeComesBack)
{
    const std::string quoted = "\"" + std::string(kPackage) + "\\kvn4.22.00pf2Server.exe\"";
    const std::string setupWords = " -SMS /V\"/qn REBOOT=ReallySuppress \"";
    struct Case {
        const char* label;
        const char* prefix;
        std::string command;
        const char* exitCode;
        std::string commandLine; // as the child saw it
    };
    const Case cases[] = {
        {"switch 1: the program quoted in the current directory", "1", "kvn4.22.00pf2Server.exe" + setupWords, "3010",
         quoted + setupWords},
        {"switch 1, a failing setup", "1", "kvn4.22.00pf2Server.exe", "1603", quoted},
        {"switch 0: the command as given", "0", quoted + " /x", "0", quoted + " /x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        e2e::RunResult run = Driver({"run", c.prefix, c.command}, kPackage, {{"STANDIN_EXIT_KVN4", c.exitCode}});
        EXPECT_EQ(run.out, "result=0 exit=" + std::string(c.exitCode) + "\n") << run.err;
        EXPECT_TRUE(run.dialogs.empty());
        EXPECT_EQ(Record(), std::vector<std::string>{"kvn4.22.00pf2Server.exe|" + c.commandLine + "|" + kPackage});
    }
}

TEST_F(ProcessOnWine, MissingProgramShowsTheFailureBoxAndGives1)
{
    e2e::RunResult run = Driver({"run", "1", "missing.exe -a"}, kPackage);
    EXPECT_EQ(run.out, "result=1 exit=0\n") << run.err;
    ASSERT_EQ(run.dialogs.size(), 1u) << run.err;
    EXPECT_EQ(run.dialogs[0].text, "Failed to create process for \"" + std::string(kPackage) + "\\missing.exe\" -a");
    EXPECT_EQ(run.dialogs[0].caption, "Failed to create process");
    EXPECT_EQ(run.dialogs[0].type, static_cast<unsigned>(OS_MB_ICONERROR));
    EXPECT_TRUE(Record().empty());
}

// ---- Services ----

// Wine's Service Control Manager, one for the whole suite. Soon after a prefix is made, Wine may
// run a second services.exe beside the first, each with its own idea of which services exist, so
// that a service just created is unknown to the next program. Restarting the prefix's wineserver
// once leaves a single one.
class ServiceOnWine : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        e2e::Wine("wineserver -k; wineserver -w; wineserver -p");
        EXPECT_EQ(e2e::Sc("query eventlog"), 0);
    }
};

long MillisecondsOf(const std::vector<std::string>& words, e2e::RunResult* run)
{
    auto start = std::chrono::steady_clock::now();
    *run = Driver(words);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

TEST_F(ServiceOnWine, StartAndStopWaitThroughPendingStatesThatKeepMakingProgress)
{
    // Pending for longer than the wait hint, but the checkpoint rises every 500 ms: the wait goes on.
    SCOPED_TRACE("test service KvnE2eProgress");
    e2e::TestService service(
        "KvnE2eProgress",
        {{"StartPendingMs", 2500}, {"StopPendingMs", 3500}, {"WaitHint", 1000}, {"CheckpointEveryMs", 500}});
    e2e::RunResult run;
    MillisecondsOf({"stop", "KvnE2eProgress"}, &run);
    EXPECT_EQ(run.out, "result=0 accepted=0\n") << run.err; // already stopped: not this run's doing
    EXPECT_EQ(e2e::InstallerLogMessages(), (std::vector<std::string>{"Attempting to STOP the KvnE2eProgress service",
                                                                     "The KvnE2eProgress service is already stopped"}));

    long took = MillisecondsOf({"start", "KvnE2eProgress"}, &run);
    EXPECT_EQ(run.out, "result=0\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(), std::vector<std::string>{"Successfully started service"});
    EXPECT_GE(took, 2000);
    EXPECT_EQ(service.State(), OS_SERVICE_RUNNING);

    MillisecondsOf({"start", "KvnE2eProgress"}, &run);
    EXPECT_EQ(run.out, "result=0\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(), std::vector<std::string>{"The service is already running"});

    took = MillisecondsOf({"stop", "KvnE2eProgress"}, &run);
    EXPECT_EQ(run.out, "result=0 accepted=1\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(),
              (std::vector<std::string>{"Attempting to STOP the KvnE2eProgress service",
                                        "Successfully stopped the KvnE2eProgress service"}));
    EXPECT_GE(took, 3000);
    EXPECT_EQ(service.State(), OS_SERVICE_STOPPED);
}

TEST_F(ServiceOnWine, StopGivesUpOnAServiceThatStaysPendingWithoutProgress)
{
    // Wait hint 0 and no checkpoints: one poll of 1000 ms, then the failure message, result 0.
    SCOPED_TRACE("test service KvnE2eStalls");
    e2e::TestService service("KvnE2eStalls", {{"StopPendingMs", 4000}});
    e2e::RunResult run = Driver({"start", "KvnE2eStalls"});
    ASSERT_EQ(run.out, "result=0\n") << run.err;
    long took = MillisecondsOf({"stop", "KvnE2eStalls"}, &run);
    EXPECT_EQ(run.out, "result=0 accepted=1\n") << run.err; // accepted, though still stopping
    EXPECT_EQ(e2e::InstallerLogMessages(), (std::vector<std::string>{"Attempting to STOP the KvnE2eStalls service",
                                                                     "Failed to stop the KvnE2eStalls service"}));
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 3500);
    EXPECT_EQ(service.State(), OS_SERVICE_STOP_PENDING);
}

TEST_F(ServiceOnWine, ServiceThatRefusesToStopGivesMinus1)
{
    SCOPED_TRACE("test service KvnE2eRefuses");
    e2e::TestService service("KvnE2eRefuses", {{"RefuseStop", 1}});
    e2e::RunResult run = Driver({"start", "KvnE2eRefuses"});
    ASSERT_EQ(run.out, "result=0\n") << run.err;
    run = Driver({"stop", "KvnE2eRefuses"});
    EXPECT_EQ(run.out, "result=-1 accepted=0\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(),
              (std::vector<std::string>{"Attempting to STOP the KvnE2eRefuses service",
                                        "Failed to send the control value to the service"}));
    EXPECT_EQ(service.State(), OS_SERVICE_RUNNING);
}

TEST_F(ServiceOnWine, ServiceThatIsNotInstalledGivesMinus2)
{
    e2e::RunResult run = Driver({"stop", "QRBSERVER"});
    EXPECT_EQ(run.out, "result=-2 accepted=0\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(),
              (std::vector<std::string>{"Attempting to STOP the QRBSERVER service",
                                        "The QRBSERVER service does not exist as an installed service"}));
    run = Driver({"start", "QRBSERVER"});
    EXPECT_EQ(run.out, "result=-2\n") << run.err;
    EXPECT_EQ(e2e::InstallerLogMessages(), std::vector<std::string>{"Failed to open a handle to the Service"});
}

} // namespace
