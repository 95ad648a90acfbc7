#include "tests/e2e/support/test_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/os.h"
#include "tests/e2e/support/wine.h"

namespace e2e
{

TestService::TestService(const std::string& name, const std::map<std::string, int>& settings) : name_(name)
{
    MakeDirectories(HostPath("C:\\e2e"));
    CopyFile(TestProgram("test_service.exe"), HostPath("C:\\e2e\\test_service.exe"));
    EXPECT_EQ(Wine("wine sc create " + name_ + " binpath= 'C:\\e2e\\test_service.exe " + name_ + "'"), 0);
    for (const auto& setting : settings)
        TRACED(Set(setting.first, setting.second));
}

TestService::~TestService()
{
    TRACED(Set("RefuseStop", 0));
    usleep(300 * 1000); // the service looks at RefuseStop every 100 ms
    Wine("wine sc stop " + name_);
    WaitFor(OS_SERVICE_STOPPED, 15000);
    EXPECT_EQ(Wine("wine sc delete " + name_), 0);
}

void TestService::Set(const std::string& setting, int value)
{
    EXPECT_EQ(Wine("wine reg add 'HKLM\\SYSTEM\\CurrentControlSet\\Services\\" + name_ + "\\Parameters' /v " + setting +
                   " /t REG_DWORD /d " + std::to_string(value) + " /f"),
              0);
}

bool TestService::Start()
{
    Wine("wine sc start " + name_);
    return WaitFor(OS_SERVICE_RUNNING, 15000);
}

bool TestService::Stop()
{
    Wine("wine sc stop " + name_);
    return WaitFor(OS_SERVICE_STOPPED, 15000);
}

int TestService::State() const
{
    std::string out;
    Wine("wine sc query " + name_, &out);
    size_t at = out.find("STATE");
    size_t colon = at == std::string::npos ? at : out.find(':', at);
    return colon == std::string::npos ? 0 : atoi(out.c_str() + colon + 1);
}

bool TestService::WaitFor(int state, int milliseconds) const
{
    for (int waited = 0; waited < milliseconds; waited += 200) {
        if (State() == state) return true;
        usleep(200 * 1000);
    }
    return State() == state;
}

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
