// A fake machine with installed qxFixes for the maintenance tool's tests: the product's Patches node
// in the 32-bit registry view, the Windows Installer's records in the 64-bit view, and msiexec.exe in
// the system directory.
#ifndef TESTS_UNIT_QXFIX_MACHINE_H
#define TESTS_UNIT_QXFIX_MACHINE_H

#include <stdio.h>

#include <string>

#include "tests/fake/fake_os.h"

namespace qxfix
{

const char kNode[] = "SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches";
const char kUserData[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData";
const char kSystemAccount[] = "S-1-5-18";
const char kUserAccount[] = "S-1-5-21-1004336348-1177238915-682003330-512";
const char kMsiexec[] = "C:\\WINDOWS\\system32\\msiexec.exe";

// Two products and three patches, braced and in the packed form of their registry key names.
const char kProductA[] = "{12345678-ABCD-EF01-2345-6789ABCDEF01}";
const char kProductAPacked[] = "87654321DCBA10FE32547698BADCFE10";
const char kProductB[] = "{3C2A1F00-7D6E-4B5A-9C8D-0E1F2A3B4C5D}";
const char kProductBPacked[] = "00F1A2C3E6D7A5B4C9D8E0F1A2B3C4D5";
const char kPatch1[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const char kPatch1Packed[] = "D3C2B1A0F5E4170628394A5B6C7D8E9F";
const char kPatch2[] = "{F1E2D3C4-B5A6-9788-6950-4132ABCDEF10}";
const char kPatch2Packed[] = "4C3D2E1F6A5B887996051423BADCFE01";
const char kPatch3[] = "{9E8D7C6B-5A49-3827-1605-F4E3D2C1B0A9}";
const char kPatch3Packed[] = "B6C7D8E994A5728361504F3E2D1C0B9A";

// A qxFix key with its three values.
inline void AddQxFix(const std::string& name, const std::string& description, const std::string& group,
                     const std::string& productCode)
{
    std::string key = std::string(kNode) + "\\" + name;
    fake::SetString(key, "Description", description);
    fake::SetString(key, "Group", group);
    fake::SetString(key, "BaseProductCode", productCode);
}

// The path of a Windows Installer patch key (64-bit view).
inline std::string InstallerPatchKey(const std::string& account, const std::string& packedProduct,
                                     const std::string& packedPatch)
{
    return std::string(kUserData) + "\\" + account + "\\Products\\" + packedProduct + "\\Patches\\" + packedPatch;
}

inline void AddInstallerPatch(const std::string& account, const std::string& packedProduct,
                              const std::string& packedPatch, const std::string& displayName,
                              const std::string& installed)
{
    std::string key = InstallerPatchKey(account, packedProduct, packedPatch);
    fake::SetString(key, "DisplayName", displayName, fake::View64);
    fake::SetString(key, "Installed", installed, fake::View64);
}

// Two qxFixes of product A, recorded by the Windows Installer under the system account; a user
// account that has other products only; msiexec.exe ending with exitCode.
inline void AddTwoQxFixes(OsDword exitCode = 0)
{
    AddQxFix("kvn4.22.00pf2", "Agent fix for the IPC service", "Critical", kProductA);
    AddQxFix("kvn4.22.00pf3", "Server fix for the scheduler", "Security", kProductA);
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch1Packed, "QX Critical Fix kvn4.22.00pf2", "20060129");
    AddInstallerPatch(kSystemAccount, kProductAPacked, kPatch2Packed, "QX Critical Fix kvn4.22.00pf3", "20060214");
    fake::AddKey(std::string(kUserData) + "\\" + kUserAccount + "\\Products\\" + kProductBPacked, fake::View64);
    fake::AddProgram(kMsiexec, exitCode);
}

// The n-th (from 1) of many qxFixes of product A: its name, zero-padded so that no name occurs
// within another's display name, and its patch code, braced and packed.
inline std::string ManyName(int n)
{
    char name[16];
    snprintf(name, sizeof name, "kvn4.22.qx%03d", n);
    return name;
}
inline std::string ManyPatch(int n)
{
    char code[40];
    snprintf(code, sizeof code, "{%08X-4E5F-6071-8293-A4B5C6D7E8F9}", n);
    return code;
}
inline std::string ManyPatchPacked(int n)
{
    std::string first = ManyPatch(n).substr(1, 8);
    return std::string(first.rbegin(), first.rend()) + "F5E4170628394A5B6C7D8E9F";
}

// count qxFixes of product A, each with its Windows Installer record under the system account
// (installed on 2006 and its number: 20060001, ...), and msiexec.exe.
inline void AddManyQxFixes(int count)
{
    for (int n = 1; n <= count; ++n) {
        AddQxFix(ManyName(n), "fix " + std::to_string(n), "Critical", kProductA);
        char installed[16];
        snprintf(installed, sizeof installed, "2006%04d", n);
        AddInstallerPatch(kSystemAccount, kProductAPacked, ManyPatchPacked(n), "QX Critical Fix " + ManyName(n),
                          installed);
    }
    fake::AddProgram(kMsiexec, 0);
}

} // namespace qxfix

#endif
