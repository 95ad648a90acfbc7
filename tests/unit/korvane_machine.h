// A fake machine with Korvane 4.22 for the installer's tests: the product's values in the registry,
// its two services, the package folder (the current directory, C:\pkg) with both setup programs and
// the extra fix, and msiexec.exe in the system directory.
#ifndef TESTS_UNIT_KORVANE_MACHINE_H
#define TESTS_UNIT_KORVANE_MACHINE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/fake/fake_os.h"

namespace korvane
{

const char kRoot[] = "C:\\Program Files\\Korvane";
const char kShortRoot[] = "C:\\PROGRA~1\\Korvane";
const char kServerSetup[] = "C:\\pkg\\kvn4.22.00pf2Server.exe";
const char kAgentSetup[] = "C:\\pkg\\kvn4.22.00pf2Agent.exe";
const char kExtraFix[] = "C:\\pkg\\QF51730b.exe";
const char kMsiexec[] = "C:\\WINDOWS\\system32\\msiexec.exe";
// Where the Windows Installer records the prior fix's installation: its packed product code, in the
// 64-bit registry view.
const char kPriorFixRecord[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1-5-18\\Products\\"
                               "4A38D2B50E17A9C4F963A0E4C7125D8B\\InstallProperties";

// A type 1 (System Information) structure naming the manufacturer and the product, then the end.
inline std::vector<uint8_t> SmbiosTable(const std::string& manufacturer, const std::string& product)
{
    std::vector<uint8_t> table = {1, 8, 0, 0, 1, 2, 0, 0};
    table.insert(table.end(), manufacturer.begin(), manufacturer.end());
    table.push_back(0);
    table.insert(table.end(), product.begin(), product.end());
    table.push_back(0);
    table.push_back(0);
    for (uint8_t b : {127, 4, 0, 0, 0, 0})
        table.push_back(b);
    return table;
}

// What the machine holds; by default a Korvane 4.22 Server without the patch, both services running.
struct MachineSetup {
    bool server = true;
    bool agent = false;
    const char* version = "4.22"; // nullptr: no value
    bool priorFix = false;
    bool installed = false;
    const char* product = "";                  // SMBIOS product name
    OsDword supportState = OS_SERVICE_RUNNING; // QRBIPC as the run finds it; 0: not installed
    OsDword serverState = OS_SERVICE_RUNNING;  // QRBSERVER likewise
};

// States the machine on the fake, whose programs all end with 0.
inline void Prepare(const MachineSetup& setup)
{
    fake::AddDirectory(kRoot);
    fake::SetShortPath(kRoot, kShortRoot);
    fake::SetString("SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Root", kRoot);
    if (setup.version) fake::SetString("SOFTWARE\\Zentrik\\Korvane\\CurrentVersion", "Version", setup.version);
    if (setup.server) fake::SetString("SOFTWARE\\Lumeris\\Korvane\\CurrentVersion", "Server", "1");
    if (setup.agent) fake::SetDword("SOFTWARE\\Lumeris\\Korvane\\CurrentVersion", "Agent", 1);
    if (setup.priorFix)
        fake::SetString(kPriorFixRecord, "LocalPackage", "C:\\WINDOWS\\Installer\\1a2b3c.msi", fake::View64);
    if (setup.installed) fake::SetString("SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2", "qxFix", "");
    if (setup.product[0]) fake::SetSmbiosTables({SmbiosTable("Maker", setup.product)});
    fake::ServiceSetup service;
    service.state = setup.supportState;
    if (setup.supportState) fake::AddService("QRBIPC", service);
    service.state = setup.serverState;
    if (setup.serverState) fake::AddService("QRBSERVER", service);
    fake::AddProgram(kServerSetup);
    fake::AddProgram(kAgentSetup);
    fake::AddProgram(kExtraFix);
    fake::AddProgram(kMsiexec);
}

} // namespace korvane

#endif
