// tarsenel.exe under Wine on machines that a fleet's accidents leave behind: a job started without
// "windir" in its environment, registry values longer than any buffer, an empty product root. The
// setup programs, the extra fix and msiexec are stand-ins that record their command lines; the
// services are left alone ("donotstopservices"), as they play no part here.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/test_service.h"
#include "tests/e2e/support/wine.h"

namespace
{

const char kPackage[] = "C:\\odd machine package";
const char kRecord[] = "C:\\odd-machine-children.txt";
const char kLog[] = "C:\\windows\\tarsenel_4.22.00pf2.log";
// Where a Windows directory taken from an environment without "windir" would lead: "%windir%" left
// as it stands, relative to the package folder.
const char kUnexpanded[] = "C:\\odd machine package\\%windir%";
// The installer copied to a folder whose path holds no blank, so that cmd takes it without quotes.
const char kInstaller[] = "C:\\odd-machine\\tarsenel.exe";
// The Windows Installer's record of the prior fix (its packed product code), in the 64-bit view.
const char kPriorFixProduct[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\"
    "S-1-5-18\\Products\\4A38D2B50E17A9C4F963A0E4C7125D8B";

const char kRemoval[] = "msiexec.exe|\"C:\\windows\\system32\\msiexec\" /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn "
                        "REBOOT=ReallySuppress|C:\\odd machine package";
const char kExtraFix[] = "QF51730b.exe|\"C:\\odd machine package\\QF51730b.exe\" -s -a -s|C:\\odd machine package";
const char kServerSetup[] =
    "kvn4.22.00pf2Server.exe|\"C:\\odd machine package\\kvn4.22.00pf2Server.exe\" -SMS /V\"/qn "
    "REBOOT=ReallySuppress /L+ C:\\windows\\kvn4.22.00pf2.log QXFIX=1\"|C:\\odd machine package";

// A server with product version 4.22; each value as given (in REGEDIT4 text, backslashes doubled),
// none written when nullptr.
struct Machine {
    const char* root = "C:\\\\Korvane";
    std::string server = "1";
    const char* priorFixPackage = nullptr;
    const char* qxFix = nullptr;
};

class InstallerOddMachine : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        msiexec_ = std::make_unique<e2e::StandInMsiexec>();
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        for (const char* program : {"kvn4.22.00pf2Server.exe", "kvn4.22.00pf2Agent.exe", "QF51730b.exe"})
            e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\" + program));
        e2e::MakeDirectories(e2e::HostPath(std::string(kUnexpanded) + "\\system32"));
        e2e::CopyFile(e2e::TestProgram("standin.exe"),
                      e2e::HostPath(std::string(kUnexpanded) + "\\system32\\msiexec.exe"));
        e2e::MakeDirectories(e2e::HostPath("C:\\odd-machine"));
        e2e::CopyFile(e2e::DistProgram("tarsenel.exe"), e2e::HostPath(kInstaller));
    }
    static void TearDownTestSuite()
    {
        msiexec_.reset();
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kRecord));
    }
    void SetUp() override
    {
        RemoveProduct();
        e2e::RemoveFile(e2e::HostPath(kRecord));
        e2e::RemoveFile(e2e::HostPath(kLog));
    }

    static void RemoveProduct()
    {
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Zentrik' /f /reg:32");
        e2e::Wine("wine reg delete 'HKLM\\SOFTWARE\\Lumeris' /f /reg:32");
        e2e::Wine(std::string("wine reg delete '") + kPriorFixProduct + "' /f /reg:64");
    }
    // Checks that the registry took the machine; called through TRACED.
    static void Install(const Machine& machine)
    {
        std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion]\n"
                           "\"Version\"=\"4.22\"\n";
        if (machine.root) text += std::string("\"Root\"=\"") + machine.root + "\"\n";
        text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion]\n\"Server\"=\"" + machine.server +
                "\"\n";
        if (machine.qxFix)
            text +=
                std::string("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                            "\"qxFix\"=\"") +
                machine.qxFix + "\"\n";
        TRACED(e2e::ImportRegistry(text, e2e::View32));
        if (machine.priorFixPackage)
            TRACED(e2e::ImportRegistry(std::string("[") + kPriorFixProduct +
                                           "\\InstallProperties]\n\"LocalPackage\"=\"" + machine.priorFixPackage +
                                           "\"\n",
                                       e2e::View64));
        e2e::MakeDirectories(e2e::HostPath("C:\\Korvane"));
    }
    static e2e::RunResult Run()
    {
        return e2e::Run(e2e::DistProgram("tarsenel.exe"), {"silent", "donotstopservices"}, kPackage,
                        {{"STANDIN_RECORD", kRecord}});
    }
    static std::vector<std::string> Children() { return e2e::Lines(e2e::HostPath(kRecord)); }
    static std::vector<std::string> LogMessages() { return e2e::Lines(e2e::HostPath(kLog), true); }
    static bool Logged(const std::string& message)
    {
        for (const std::string& line : LogMessages())
            if (line == message) return true;
        return false;
    }

    static std::unique_ptr<e2e::StandInMsiexec> msiexec_;
};

std::unique_ptr<e2e::StandInMsiexec> InstallerOddMachine::msiexec_;

TEST_F(InstallerOddMachine, AJobWithoutWindirRunsTheSystemsMsiexecAndLogsInTheWindowsDirectory)
{
    // Wine gives every program "windir" from the registry, whatever the Linux environment holds; a
    // parent that takes it out, as some agents and "runas /env" do, is what leaves a job without it.
    const std::string withoutWindir = "set windir=&& ";
    std::string environment;
    ASSERT_EQ(e2e::Wine("wine cmd /c '" + withoutWindir + "set'", &environment), 0);
    ASSERT_EQ(environment.find("\nwindir="), std::string::npos) << environment;
    ASSERT_NE(environment.find("\nSystemRoot="), std::string::npos) << environment;

    Machine machine;
    machine.priorFixPackage = "C:\\\\windows\\\\Installer\\\\1a2b3c.msi";
    TRACED(Install(machine));
    e2e::RunResult run = e2e::Run("cmd", {"/c", withoutWindir + kInstaller + " silent donotstopservices"}, kPackage,
                                  {{"STANDIN_RECORD", kRecord}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    // The msiexec planted at the relative path did not run; the system's did.
    EXPECT_EQ(Children(), (std::vector<std::string>{kRemoval, kExtraFix, kServerSetup}));
    EXPECT_TRUE(Logged("Uninstalled prior eFix successfully"));
    EXPECT_FALSE(e2e::FileExists(e2e::HostPath(std::string(kUnexpanded) + "\\tarsenel_4.22.00pf2.log")));
}

TEST_F(InstallerOddMachine, ValuesTestedForPresenceCountHoweverLongTheyAre)
{
    // Longer than the 260-byte buffer that presence reads once went through.
    const std::string longText(300, 'v');
    const std::string longPackage = "C:\\\\windows\\\\Installer\\\\" + longText + ".msi";
    Machine machine;
    machine.server = longText;
    machine.priorFixPackage = longPackage.c_str();
    TRACED(Install(machine));
    e2e::RunResult run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Children(), (std::vector<std::string>{kRemoval, kExtraFix, kServerSetup}));

    // A machine patched already, whose qxFix value is as long.
    TRACED(SetUp());
    machine.qxFix = longText.c_str();
    TRACED(Install(machine));
    run = Run();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(Logged("kvn4.22.00pf2 Server patch already installed"));
}

TEST_F(InstallerOddMachine, AnEmptyRootIsNoRoot)
{
    Machine machine;
    machine.root = "";
    TRACED(Install(machine));
    e2e::RunResult run = Run();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(run.dialogs.empty());
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(Logged("Failed to find Korvane root directory"));
    EXPECT_FALSE(Logged("Current Version: 4.22"));
}

} // namespace
