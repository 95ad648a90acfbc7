// The prior eFix as the Windows Installer really records it: a small eFix MSI with the fix's product
// code, built here with wixl and installed with Wine's own msiexec, is found by tarsenel.exe on a
// server and removed by Wine's own msiexec (C:\windows\system32\msiexec.exe), not by a stand-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "installer/exit_codes.h"
#include "tests/e2e/support/installer_log.h"
#include "tests/e2e/support/korvane_machine.h"
#include "tests/e2e/support/wine.h"

namespace
{

const char kPackage[] = "C:\\prior efix package";
const char kRecord[] = "C:\\prior-efix-children.txt";
const char kMsi[] = "C:\\prior-efix\\efix.msi";
// The file the eFix installs, in the 32-bit program folder of the 64-bit prefix.
const char kEfixFile[] = "C:\\Program Files (x86)\\Korvane eFix\\efix.txt";
// Where the Windows Installer records the per-machine product: its packed product code, 64-bit view.
const char kInstallProperties[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\"
                                  "Products\\4A38D2B50E17A9C4F963A0E4C7125D8B\\InstallProperties";

const char kEfixSource[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}" Name="Korvane eFix" Language="1033" Version="4.22.1.0"
           Manufacturer="Zentrik" UpgradeCode="{0D6F3A41-2C8B-4E5A-9B71-3F2E6C8D4A10}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
    <Media Id="1" Cabinet="efix.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Korvane eFix">
          <Component Id="EfixFile" Guid="{7C1E2B3A-4D5F-4A6B-8C9D-0E1F2A3B4C5D}">
            <File Id="EfixTxt" Name="efix.txt" Source="efix.txt"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1">
      <ComponentRef Id="EfixFile"/>
    </Feature>
  </Product>
</Wix>
)";

bool Recorded() { return e2e::Reg(std::string("query '") + kInstallProperties + "' /v LocalPackage /reg:64") == 0; }

class PriorEfix : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        std::string directory = e2e::HostPath("C:\\prior-efix");
        e2e::MakeDirectories(directory);
        e2e::WriteFile(directory + "/efix.wxs", kEfixSource);
        e2e::WriteFile(directory + "/efix.txt", "the prior emergency fix\n");
        ASSERT_EQ(system(("cd '" + directory + "' && wixl -o efix.msi efix.wxs").c_str()), 0) << "wixl failed";
        e2e::MakeDirectories(e2e::HostPath(kPackage));
        for (const char* program : {"kvn4.22.00pf2Server.exe", "QF51730b.exe"})
            e2e::CopyFile(e2e::TestProgram("standin.exe"), e2e::HostPath(std::string(kPackage) + "\\" + program));
    }
    static void TearDownTestSuite()
    {
        e2e::Wine(std::string("wine msiexec.exe /x {5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8} /qn"));
        e2e::RemoveKorvane();
        e2e::RemoveFile(e2e::HostPath(kRecord));
    }
};

TEST_F(PriorEfix, ASilentServerRunRemovesTheEfixTheWindowsInstallerInstalled)
{
    ASSERT_EQ(e2e::Wine(std::string("wine msiexec.exe /i '") + kMsi + "' /qn"), 0);
    ASSERT_TRUE(Recorded());
    ASSERT_TRUE(e2e::FileExists(e2e::HostPath(kEfixFile)));
    TRACED(e2e::InstallKorvane(e2e::KorvaneMachine{}));
    e2e::RemoveFile(e2e::HostPath(e2e::kInstallerLog));

    e2e::RunResult run =
        e2e::Run(e2e::DistProgram("tarsenel.exe"), {"silent"}, kPackage, {{"STANDIN_RECORD", kRecord}});
    EXPECT_EQ(run.exitCode, kInstallSucceeded) << run.err;
    EXPECT_TRUE(e2e::Logged("Removing prior eFix"));
    EXPECT_TRUE(e2e::Logged("Uninstalled prior eFix successfully"));
    EXPECT_FALSE(Recorded());
    EXPECT_FALSE(e2e::FileExists(e2e::HostPath(kEfixFile)));
    // The setup still ran after the removal.
    std::vector<std::string> children = e2e::Lines(e2e::HostPath(kRecord));
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back().compare(0, 24, "kvn4.22.00pf2Server.exe|"), 0) << children.back();
}

} // namespace
