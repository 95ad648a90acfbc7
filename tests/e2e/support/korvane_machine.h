// A Korvane machine as tarsenel.exe finds it, written into the prefix's registry for the end-to-end
// tests.
#ifndef TESTS_E2E_SUPPORT_KORVANE_MACHINE_H
#define TESTS_E2E_SUPPORT_KORVANE_MACHINE_H

#include <string>

namespace e2e
{

// What the machine holds; by default a Korvane 4.22 Server without the patch.
struct KorvaneMachine {
    bool server = true;
    bool agent = false;
    const char* version = "4.22";       // nullptr: no "Version" value
    bool priorFix = false;              // the prior eFix is recorded as installed
    bool patched = false;               // the patch's own record, which its setup writes
    const char* root = "C:\\\\Korvane"; // as REGEDIT4 text: backslashes doubled
    std::string markerText;             // when not empty, the text of Server, qxFix and LocalPackage
};

// Writes the machine's values into the 32-bit view and makes the product root C:\Korvane. Checks that
// the registry took them: call it through TRACED.
void InstallKorvane(const KorvaneMachine& machine);

// Removes everything InstallKorvane writes into the registry: the machine then has no Korvane.
void RemoveKorvane();

} // namespace e2e

#endif
