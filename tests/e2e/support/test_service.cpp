#include "tests/e2e/support/test_service.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/os.h"
#include "tests/e2e/support/wine.h"

namespace e2e
{

// The state of a service as Wine's sc reports it, OS_SERVICE_STOPPED to OS_SERVICE_RUNNING; 0 when
// sc does not say.
static int ServiceState(const std::string& name)
{
    std::string out;
    Sc("query " + name, &out);
    // Takes the number after the first colon that follows "STATE"; atoi skips spaces and stops at
    // the first non-digit, so "STATE : 4 RUNNING" gives 4, and no STATE or no colon gives 0.
    size_t at = out.find("STATE");
    size_t colon = at == std::string::npos ? at : out.find(':', at);
    return colon == std::string::npos ? 0 : atoi(out.c_str() + colon + 1);
}

static bool WaitForState(const std::string& name, int state, int milliseconds)
{
    // Checks once more after the last sleep, so a state reached during the final 200 ms still
    // counts.
    for (int waited = 0; waited < milliseconds; waited += 200) {
        if (ServiceState(name) == state) return true;
        usleep(200 * 1000);
    }
    return ServiceState(name) == state;
}

TestService::TestService(const std::string& name, const std::map<std::string, int>& settings) : name_(name)
{
    MakeDirectories(HostPath("C:\\e2e"));
    CopyFile(TestProgram("test_service.exe"), HostPath("C:\\e2e\\test_service.exe"));
    // binpath is the program followed by the service's name as its one argument.
    EXPECT_EQ(Sc("create " + name_ + " binpath= 'C:\\e2e\\test_service.exe " + name_ + "'"), 0);
    for (const auto& setting : settings)
        TRACED(Set(setting.first, setting.second));
}

TestService::~TestService()
{
    // RefuseStop is cleared first, so a service set to refuse stopping still stops here.
    TRACED(Set("RefuseStop", 0));
    usleep(300 * 1000); // the service looks at RefuseStop every 100 ms
    Sc("stop " + name_);
    WaitFor(OS_SERVICE_STOPPED, 15000);
    EXPECT_EQ(Sc("delete " + name_), 0);
}

void TestService::Set(const std::string& setting, int value)
{
    // /f overwrites an existing value, so a setting can be changed after the service is made.
    EXPECT_EQ(Reg("add 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name_ + "\\Parameters' /v " + setting +
                  " /t REG_DWORD /d " + std::to_string(value) + " /f"),
              0);
}

bool TestService::Start()
{
    Sc("start " + name_);
    return WaitFor(OS_SERVICE_RUNNING, 15000);
}

bool TestService::Stop()
{
    Sc("stop " + name_);
    return WaitFor(OS_SERVICE_STOPPED, 15000);
}

int TestService::State() const { return ServiceState(name_); }

bool TestService::WaitFor(int state, int milliseconds) const { return WaitForState(name_, state, milliseconds); }

static const char kJobProgram[] = "C:\\e2e\\job_service.exe";

JobService::JobService(const std::string& name) : name_(name)
{
    MakeDirectories(HostPath("C:\\e2e"));
    CopyFile(TestProgram("job_service.exe"), HostPath(kJobProgram));
    EXPECT_EQ(Sc("create " + name_ + " binpath= '" + kJobProgram + " " + name_ + "'"), 0);
}

JobService::~JobService() { EXPECT_EQ(Sc("delete " + name_), 0); }

// A string value of registry text (REGEDIT4), and a DWORD value.
static std::string RegString(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
        out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

static std::string RegDword(int value)
{
    char text[16];
    // The cast keeps the bits of a negative value: -1 gives dword:ffffffff.
    snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return text;
}

std::string JobService::RunJob(const std::string& commandLine, const std::string& directory, int timeLimitMs)
{
    std::string result = HostPath("C:\\e2e\\" + name_ + ".result");
    // Removes the last run's result, so the wait below sees only this job's file.
    RemoveFile(result);
    TRACED(ImportRegistry("[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + name_ +
                          "\\Parameters]\n\"CommandLine\"=" + RegString(commandLine) + "\n\"Directory\"=" +
                          RegString(directory) + "\n\"TimeoutMs\"=" + RegDword(timeLimitMs) + "\n"));
    EXPECT_EQ(Sc("start " + name_), 0);
    // Waits for the result up to the time limit plus 20 s: a limit of 60000 ms allows up to 80000
    // ms in 200 ms steps.
    for (int waited = 0; waited < timeLimitMs + 20000 && !FileExists(result); waited += 200)
        usleep(200 * 1000);
    EXPECT_TRUE(WaitForState(name_, OS_SERVICE_STOPPED, 10000)) << "the job service did not stop";
    std::vector<std::string> lines = Lines(result);
    return lines.empty() ? "<no result>" : lines[0];
}

std::string JobExited(int exitCode) { return "station=0 exit=" + std::to_string(exitCode); }

static std::string Msiexec() { return HostPath("C:\\windows\\syswow64\\msiexec.exe"); }
static std::string SavedMsiexec() { return HostPath("C:\\windows\\syswow64\\msiexec.exe.saved"); }

StandInMsiexec::StandInMsiexec()
{
    if (!FileExists(SavedMsiexec())) CopyFile(Msiexec(), SavedMsiexec());
    CopyFile(TestProgram("standin.exe"), Msiexec());
}

StandInMsiexec::~StandInMsiexec()
{
    CopyFile(SavedMsiexec(), Msiexec());
    RemoveFile(SavedMsiexec());
}

} // namespace e2e
