#include "tests/e2e/support/korvane_machine.h"

#include <string>

#include "tests/e2e/support/wine.h"

namespace e2e
{

void InstallKorvane(const KorvaneMachine& machine)
{
    auto marker = [&](const char* usual) { return machine.markerText.empty() ? usual : machine.markerText; };
    std::string text = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\CurrentVersion]\n"
                       "\"Root\"=\"" +
                       std::string(machine.root) + "\"\n";
    if (machine.version) text += std::string("\"Version\"=\"") + machine.version + "\"\n";
    text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lumeris\\Korvane\\CurrentVersion]\n";
    if (machine.server) text += "\"Server\"=\"" + marker("1") + "\"\n";
    if (machine.agent) text += "\"Agent\"=dword:00000001\n";
    if (machine.patched)
        text += "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zentrik\\Korvane\\KorvaneQX\\Patches\\kvn4.22.00pf2]\n"
                "\"qxFix\"=\"" +
                marker("1") + "\"\n";
    // Only Wine lets this key be made right below HKEY_LOCAL_MACHINE; the installer reads it as well
    // as the Windows Installer's own record (see prior_efix_test.cpp).
    if (machine.priorFix)
        text += "\n[HKEY_LOCAL_MACHINE\\{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}]\n"
                "\"LocalPackage\"=\"" +
                marker("C:\\\\windows\\\\Installer\\\\efix.msp") + "\"\n";
    TRACED(ImportRegistry(text, View32));
    MakeDirectories(HostPath("C:\\Korvane"));
}

void RemoveKorvane()
{
    // The last key lies outside HKLM\SOFTWARE, where both views are one.
    DeleteRegistryKeys(
        {"HKLM\\SOFTWARE\\Zentrik", "HKLM\\SOFTWARE\\Lumeris", "HKLM\\{5B2D83A4-71E0-4C9A-9F36-0A4E7C21D5B8}"}, View32);
}

} // namespace e2e
